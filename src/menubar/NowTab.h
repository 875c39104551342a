#pragma once

#include "db/CalEvent.h"
#include "menubar/MenuBarStores.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class MeetingPrepController;
class MenuBarPanelState;
class NowTabController;
class ProposalController;
class QTimer;
class QVBoxLayout;
struct InboxGlanceRow;

// The Now tab of the tray panel: the cards that sum up the day, drawn from the stores and the tab's controllers
// whenever one of them changes (bursts become one refresh). Cards are kept by their identity, and a change redraws
// only the cards that read what changed: the others are not built at all. A redrawn card whose content did not change
// keeps its widgets; one whose texts alone changed (the tick's times, a running call's clock) takes them into the
// labels it has, so its buttons stay under the pointer; another changed card is replaced where it stands. It reads no
// database itself.
class NowTab final : public QWidget
{
    Q_OBJECT

public:
    struct Parts
    {
        MenuBarPanelStores stores;
        MenuBarSources sources;
        MenuBarPanelState* state = nullptr;
        NowTabController* controller = nullptr;
        MeetingPrepController* prep = nullptr;
        ProposalController* proposals = nullptr;
        // Opens or raises the main window and activates it.
        std::function<void()> openMainWindow;
    };

    explicit NowTab(Parts parts, QWidget* parent = nullptr);

    void scheduleRefresh();
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Draws the cards of `keys` again on the next turn of the loop (or all of them when the tab is next shown).
    void scheduleCards(const QSet<QString>& keys);
    // Draws the cards of `keys` again, all of them when empty.
    void draw(const QSet<QString>& keys);
    std::optional<CalEvent> nextMeeting() const;
    void joinOrOpen(const CalEvent& event);
    void toggleRecording(const QString& title);

    QWidget* signedOutCard();
    QWidget* todayCard();
    QWidget* nextMeetingCard(const std::optional<CalEvent>& candidate);
    QWidget* meetingDetails(const CalEvent& event);
    QWidget* briefRows();
    QWidget* preparedBrief(const CalEvent& event);
    QWidget* inboxCard();
    QWidget* glanceRow(const InboxGlanceRow& row);
    QWidget* recordingCard(const std::optional<CalEvent>& candidate);
    QWidget* autoRecordCard();
    QWidget* crmQueueCard();
    QWidget* agentsAndSyncCard();
    QWidget* workConsoleCard();
    QWidget* engineCard();

    struct Slot
    {
        QString key;
        QWidget* card = nullptr;
        QString signature;
    };
    // Puts a freshly drawn card in place: kept when it shows what the shown card shows, its label texts taken over
    // when only they differ, else it replaces the shown card where it stands.
    void place(int index, const QString& key, QWidget* drawn);

    Parts m_parts;
    QVBoxLayout* m_column;
    QList<Slot> m_slots;
    QTimer* m_coalesce;
    std::optional<CalEvent> m_loadedFor;
    bool m_stale = false;
    // What the coalesced refresh draws: every card, or only these.
    bool m_allDirty = false;
    QSet<QString> m_dirty;
};
