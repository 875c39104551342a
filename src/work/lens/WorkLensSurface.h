#pragma once

#include "db/DigestRows.h"
#include "db/WorkRows.h"
#include "work/lens/WorkLensController.h"

#include <QWidget>

class QGridLayout;
class QLineEdit;
class QVBoxLayout;

// The CX or GTM area: on the left the lens header, the filter, the key figures and the lens's conversations; on the
// right its open work grouped by context, with "Open Work Console" and "Approvals". A click on a conversation opens
// it in the inbox, a click on a work item the module's console. Drawn from the controller; it runs no SQL, and
// rebuilds a list only when what it shows changed.
class WorkLensSurface final : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of `controller`.
    explicit WorkLensSurface(WorkLensController* controller, QWidget* parent = nullptr);

    WorkLensController* controller() const { return m_controller; }
    QLineEdit* searchField() const { return m_search; }
    // What the lists show now: the conversations' titles, the work groups' headings (upper case) and the metrics.
    QStringList conversationTitles() const;
    QStringList groupHeadings() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    // Shows the panels, hidden until the first read is in.
    void reveal();
    void fillMetrics();
    void fillConversations();
    void fillWork();
    // Make the next screenful of m_unbuiltConversations, or of m_unbuiltGroups' rows; the paint of the rows asks for
    // the rest (postMore).
    void buildConversations();
    void buildWorkGroups();
    void postMore();

    WorkLensController* m_controller;
    QLineEdit* m_search;
    QGridLayout* m_metrics;
    QWidget* m_conversationHeader;
    QVBoxLayout* m_conversations;
    QVBoxLayout* m_work;
    QList<InboxGlanceRow> m_shownConversations;
    // The conversations of m_shownConversations whose rows are still to be made, in order.
    QList<InboxGlanceRow> m_unbuiltConversations;
    QList<WorkItemRecord> m_shownItems;
    QStringList m_shownGroups;
    QStringList m_shownGroupCounts;
    // The groups of m_shownGroups whose cards are still to be made, in order.
    QStringList m_unbuiltGroups;
    // The rows of the first of m_unbuiltGroups whose card is made and holds its first m_grownRows rows.
    QVBoxLayout* m_growingGroup = nullptr;
    qsizetype m_grownRows = 0;
    bool m_moreWorkPosted = false;
    QList<QStringList> m_shownMetrics;
    bool m_filled = false;
    QList<QWidget*> m_panels;
};
