#pragma once

#include "db/ProposalRows.h"
#include "menubar/MenuTab.h"
#include "system/ResourceProcessRow.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// The view state that the tray panel's tabs share; it lives as long as the panel's view and is never stored. The
// GUI thread only.
class MenuBarPanelState final : public QObject
{
    Q_OBJECT

public:
    explicit MenuBarPanelState(QObject* parent = nullptr);

    MenuTab tab() const { return m_tab; }
    void setTab(MenuTab tab);

    // The panel's clock: set when the panel opens and every 30 s.
    const QDateTime& now() const { return m_now; }
    void setNow(const QDateTime& now);

    // The process waiting for the terminate confirmation.
    const std::optional<ResourceProcessRow>& pendingTerminate() const { return m_pendingTerminate; }
    void setPendingTerminate(const std::optional<ResourceProcessRow>& row);

    // The outbound draft being edited in place, one at a time, and its text.
    const std::optional<QString>& editingDraftId() const { return m_editingDraftId; }
    const QString& editDraftText() const { return m_editDraftText; }
    void startEditing(const QString& draftId, const QString& text);
    void setEditDraftText(const QString& text);
    // The text is kept, as the editor leaves it.
    void stopEditing();

    // Keys of the collapsed Approvals sections ("drafts", "proposals", "decisions").
    bool isCollapsed(const QString& key) const { return m_collapsedSections.contains(key); }
    void toggleSection(const QString& key);

    // The proposal whose contact link sheet is open, and the sheet's search text; closing empties the search.
    const std::optional<CRMUpdateProposalRow>& linkingProposal() const { return m_linkingProposal; }
    const QString& contactSearch() const { return m_contactSearch; }
    void openContactLink(const CRMUpdateProposalRow& proposal);
    void closeContactLink();
    void setContactSearch(const QString& text);

    // The one meeting brief being prepared for the whole panel, and the last notice about it.
    const std::optional<QString>& preparingMeetingId() const { return m_preparingMeetingId; }
    const std::optional<QString>& meetingPrepNotice() const { return m_meetingPrepNotice; }
    void setPreparingMeetingId(const std::optional<QString>& id);
    void setMeetingPrepNotice(const std::optional<QString>& notice);

signals:
    void tabChanged();
    void nowChanged();
    void pendingTerminateChanged();
    void draftEditingChanged();
    void sectionsChanged();
    void contactLinkChanged();
    void contactSearchChanged();
    void meetingPrepChanged();

private:
    MenuTab m_tab = MenuTab::Now;
    QDateTime m_now;
    std::optional<ResourceProcessRow> m_pendingTerminate;
    std::optional<QString> m_editingDraftId;
    QString m_editDraftText;
    QSet<QString> m_collapsedSections;
    std::optional<CRMUpdateProposalRow> m_linkingProposal;
    QString m_contactSearch;
    std::optional<QString> m_preparingMeetingId;
    std::optional<QString> m_meetingPrepNotice;
};
