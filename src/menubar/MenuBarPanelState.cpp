#include "menubar/MenuBarPanelState.h"

MenuBarPanelState::MenuBarPanelState(QObject* parent)
    : QObject(parent)
    , m_now(QDateTime::currentDateTime())
{
}

void MenuBarPanelState::setTab(MenuTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

void MenuBarPanelState::setNow(const QDateTime& now)
{
    if (now == m_now)
        return;
    m_now = now;
    emit nowChanged();
}

void MenuBarPanelState::setPendingTerminate(const std::optional<ResourceProcessRow>& row)
{
    if (row == m_pendingTerminate)
        return;
    m_pendingTerminate = row;
    emit pendingTerminateChanged();
}

void MenuBarPanelState::startEditing(const QString& draftId, const QString& text)
{
    // Editing another draft drops the unsaved text of the first.
    m_editDraftText = text;
    m_editingDraftId = draftId;
    emit draftEditingChanged();
}

void MenuBarPanelState::setEditDraftText(const QString& text)
{
    if (text == m_editDraftText)
        return;
    m_editDraftText = text;
    emit draftEditingChanged();
}

void MenuBarPanelState::stopEditing()
{
    if (!m_editingDraftId)
        return;
    m_editingDraftId.reset();
    emit draftEditingChanged();
}

void MenuBarPanelState::toggleSection(const QString& key)
{
    if (!m_collapsedSections.remove(key))
        m_collapsedSections.insert(key);
    emit sectionsChanged();
}

void MenuBarPanelState::openContactLink(const CRMUpdateProposalRow& proposal)
{
    setContactSearch(QString());
    m_linkingProposal = proposal;
    emit contactLinkChanged();
}

void MenuBarPanelState::closeContactLink()
{
    if (m_linkingProposal) {
        m_linkingProposal.reset();
        emit contactLinkChanged();
    }
    setContactSearch(QString());
}

void MenuBarPanelState::setContactSearch(const QString& text)
{
    if (text == m_contactSearch)
        return;
    m_contactSearch = text;
    emit contactSearchChanged();
}

void MenuBarPanelState::setPreparingMeetingId(const std::optional<QString>& id)
{
    if (id == m_preparingMeetingId)
        return;
    m_preparingMeetingId = id;
    emit meetingPrepChanged();
}

void MenuBarPanelState::setMeetingPrepNotice(const std::optional<QString>& notice)
{
    if (notice == m_meetingPrepNotice)
        return;
    m_meetingPrepNotice = notice;
    emit meetingPrepChanged();
}
