#include "menubar/ProposalController.h"

#include "calendar/CallRecorder.h"
#include "db/LocalDB.h"
#include "db/ProposalQueries.h"
#include "db/WorkerDbRead.h"
#include "menubar/MenuBarPanelState.h"

#include <algorithm>
#include <cmath>

namespace {
using namespace Qt::StringLiterals;
} // namespace

ProposalController::ProposalController(CallRecorder* calls, MenuBarPanelState& state, QObject* parent)
    : QObject(parent)
    , m_calls(calls)
    , m_state(state)
{
    connect(&state, &MenuBarPanelState::contactSearchChanged, this, &ProposalController::searchContacts);
    connect(&state, &MenuBarPanelState::contactLinkChanged, this, [this] {
        if (m_state.linkingProposal())
            searchContacts();
    });
}

void ProposalController::apply(const QString& id)
{
    if (!m_calls)
        return;
    if (LocalDB* db = m_calls->db())
        setErrorText(db->press(u"Applying the proposal"_s, [&]() -> Result<bool> {
                           return ProposalQueries(*db).applyCRMUpdateProposal(id);
                       }).error());
    m_calls->refresh();
}

void ProposalController::reject(const QString& id)
{
    if (!m_calls)
        return;
    if (LocalDB* db = m_calls->db())
        setErrorText(db->press(u"Rejecting the proposal"_s, [&]() -> Result<bool> {
                           return ProposalQueries(*db).rejectCRMUpdateProposal(id);
                       }).error());
    m_calls->refresh();
}

void ProposalController::dismissError()
{
    setErrorText(QString());
}

void ProposalController::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void ProposalController::startLinking(const CRMUpdateProposalRow& proposal)
{
    m_state.openContactLink(proposal);
}

void ProposalController::closeLinking()
{
    m_state.closeContactLink();
}

bool ProposalController::selectContact(const QString& contactId)
{
    const std::optional<CRMUpdateProposalRow> proposal = m_state.linkingProposal();
    if (!m_calls || !proposal)
        return false;
    LocalDB* db = m_calls->db();
    if (!db) {
        m_calls->refresh();
        return false;
    }
    const Result<bool> linked = db->press(u"Linking the proposal"_s, [&]() -> Result<bool> {
        return ProposalQueries(*db).linkCRMUpdateProposal(proposal->id, contactId);
    });
    setErrorText(linked.error());
    m_calls->refresh();
    if (linked == true)
        m_state.closeContactLink();
    return linked == true;
}

QString ProposalController::contactsEmptyText() const
{
    return m_state.contactSearch().isEmpty() ? u"No CRM contacts available."_s : u"No matching contacts."_s;
}

void ProposalController::searchContacts()
{
    LocalDB* db = m_calls ? m_calls->db() : nullptr;
    if (!db || !m_state.linkingProposal()) {
        m_search.drop();
        if (!m_contacts.isEmpty()) {
            m_contacts.clear();
            emit contactsChanged();
        }
        return;
    }
    // The query scans contacts and identities with LIKE, which grows with the data: off the GUI thread, on a
    // connection of its own. A search overtaken by a newer keystroke is dropped.
    readOnWorker(
        m_search, db->path(),
        [query = m_state.contactSearch()](LocalDB& reader) {
            return ProposalQueries(reader).searchContactLinks(query, contactLimit);
        },
        [this](const QList<ContactLinkRow>& contacts) {
            m_contacts = contacts;
            emit contactsChanged();
        });
}

bool ProposalController::showsLink(const CRMUpdateProposalRow& proposal)
{
    return proposal.contactId.isEmpty();
}

bool ProposalController::canApply(const CRMUpdateProposalRow& proposal)
{
    return !(proposal.kind == u"note"_s && proposal.contactId.isEmpty());
}

QString ProposalController::warning(const CRMUpdateProposalRow& proposal)
{
    if (!proposal.error.isEmpty())
        return proposal.error;
    if (proposal.kind == u"note"_s && proposal.contactId.isEmpty())
        return u"Needs contact link before note can apply."_s;
    return {};
}

QString ProposalController::preview(const CRMUpdateProposalRow& proposal)
{
    const QString body = proposal.bodyPreview();
    return body.isEmpty() ? proposal.kind : body;
}

QString ProposalController::symbol(const CRMUpdateProposalRow& proposal)
{
    return proposal.kind == u"task"_s ? u"checklist"_s : u"note.text"_s;
}

int ProposalController::confidencePercent(double confidence)
{
    if (!std::isfinite(confidence))
        return 0;
    // 0.29 * 100 is 28.999999999999996 in binary; a nudge far below one percent keeps the stored figure.
    return int(std::trunc(std::clamp(confidence * 100.0 + 1e-9, -1e9, 1e9)));
}
