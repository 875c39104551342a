// The inbox screen's state: the selection over its list, the overlays and what follows the engines' revisions.

#include "inbox/InboxController.h"

#include "base/AppNotifications.h"
#include "base/Scheduler.h"
#include "db/CRMQueries.h"
#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "db/LocalDB.h"
#include "db/WorkerDbRead.h"
#include "engines/AccountStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "engines/McpServerProcess.h"
#include "inbox/ApprovalsBarModel.h"
#include "inbox/CommandPaletteModel.h"
#include "inbox/ComposeController.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/VoiceRecorder.h"

namespace {
using namespace Qt::StringLiterals;
} // namespace

InboxController::InboxController(LocalDB& db, EngineManager& engine, DraftDispatcher& dispatcher, AccountStore& store,
                                 Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_db(&db)
    , m_engine(engine)
    , m_dispatcher(dispatcher)
    , m_store(store)
    , m_scheduler(scheduler)
    , m_list(new InboxList(db, engine, store, scheduler, this))
    , m_approvalsBar(new ApprovalsBarModel(dispatcher, this))
    , m_palette(new CommandPaletteModel(this))
    , m_compose(new ComposeController(
          store,
          [this](const Account& account, const QString& recipient, const QString& message) {
              return composeNew(account, recipient, message);
          },
          this))
    , m_thread(new ThreadPaneController(db, engine, dispatcher, store, VoiceRecorder::forMicrophone(scheduler),
                                        VoiceRecorder::forMicrophone(scheduler), this))
    , m_scope(u"All"_s)
{
    connect(m_list, &InboxList::filterChanged, this, &InboxController::filterChanged);
    connect(m_list, &InboxList::viewModeChanged, this, &InboxController::viewModeChanged);
    connect(m_list, &InboxList::sortChanged, this, &InboxController::sortChanged);
    connect(m_list, &InboxList::searchChanged, this, &InboxController::searchChanged);
    connect(m_list, &InboxList::contactsChanged, this, &InboxController::contactsChanged);
    connect(m_list, &InboxList::contactsChanged, this, &InboxController::onContactsChanged);
    connect(m_list, &InboxList::messageHitsChanged, this, &InboxController::messageHitsChanged);
    connect(m_list, &InboxList::channelFilterChanged, this, &InboxController::channelFilterChanged);
    connect(m_list, &InboxList::accountFilterChanged, this, &InboxController::accountFilterChanged);
    connect(m_list, &InboxList::workspaceNoticeChanged, this, &InboxController::workspaceNoticeChanged);
    connect(m_list, &InboxList::syncVisibilityChanged, this, &InboxController::syncVisibilityChanged);
    connect(m_list, &InboxList::readDelivered, this, &InboxController::onReadDelivered);
    // The selected contact keeps the row it was last read with while a read does not list it (a search's), so the
    // thread and the inspector go on showing it.
    connect(m_list, &InboxList::aboutToApplyRead, this, [this] {
        if (const std::optional<ContactRow> current = selected())
            m_selectedRow = current;
    });
    connect(m_list, &InboxList::readApplied, this, &InboxController::onReadApplied);

    connect(&m_engine, &EngineManager::inboxRevisionChanged, this, &InboxController::onRevisionChanged);
    // Queued, so a failed start has also published why before a retry reads it.
    connect(&m_engine, &EngineManager::mcpRunningChanged, this, &InboxController::settleWebRetries,
            Qt::QueuedConnection);
    connect(&m_engine, &EngineManager::mcpErrorChanged, this, &InboxController::settleWebRetries, Qt::QueuedConnection);
    // The open thread follows the revisions at the list's pace.
    m_thread->leaveRevisionsToOwner();
    // A poster on another thread reaches the handler queued on this one.
    connect(AppNotifications::instance(), &AppNotifications::posted, this, &InboxController::onNotification);

    connect(m_palette, &CommandPaletteModel::openContactRequested, this, &InboxController::openContactFromPalette);
    connect(m_palette, &CommandPaletteModel::actionRequested, this, &InboxController::runPaletteAction);
    connect(m_palette, &CommandPaletteModel::closeRequested, this, &InboxController::closePalette);
    connect(m_palette, &CommandPaletteModel::queryChanged, this, &InboxController::searchPalette);
    connect(m_compose, &ComposeController::dismissRequested, this, [this] { setShowCompose(false); });
    connect(m_thread, &ThreadPaneController::inspectorToggleRequested, this, [this] { setShowCRM(!m_showCRM); });
}

void InboxController::setChannelLabel(std::function<QString(const QString&)> label)
{
    m_thread->setChannelLabel(label);
    m_approvalsBar->setChannelLabel(std::move(label));
}

// ---- State --------------------------------------------------------------------------------------------------------

void InboxController::setSelectedId(const std::optional<QString>& contactId)
{
    // The user's choice wins over a selection still waiting for its read.
    m_requestedSelection.reset();
    if (contactId != m_selectedId) {
        select(contactId, SelectedBy::user);
        return;
    }
    // Picking the contact the inbox opened on its own makes it the user's, and marks it read.
    if (contactId && m_selectedBy == SelectedBy::inbox) {
        m_selectedBy = SelectedBy::user;
        handOverSelection();
    }
}

void InboxController::select(const std::optional<QString>& contactId, SelectedBy by)
{
    const bool changed = contactId != m_selectedId;
    m_selectedId = contactId;
    m_selectedBy = by;
    m_selectionMarkedRead = false;
    m_selectedRow.reset();
    // A keyed read of one contact: cheap enough for the GUI thread, and the thread needs the row now.
    if (contactId && !m_list->lists(*contactId))
        m_selectedRow = ContactQueries(*m_db).fetchContact(*contactId);
    if (changed)
        emit selectedIdChanged();
    onSelect();
}

void InboxController::setConfirmDraft(const std::optional<PendingDraft>& draft)
{
    if (draft == m_confirmDraft)
        return;
    m_confirmDraft = draft;
    emit confirmDraftChanged();
}

void InboxController::setShowCRM(bool show)
{
    if (show == m_showCRM)
        return;
    m_showCRM = show;
    emit showCRMChanged();
}

void InboxController::setScope(const QString& scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit scopeChanged();
}

void InboxController::setShowPalette(bool show)
{
    if (show == m_showPalette)
        return;
    m_showPalette = show;
    if (show) {
        // Every opening starts with an empty query on the first row, over the list as it is now.
        m_palette->setContacts(paletteContacts());
        m_palette->setHasSelection(selected().has_value());
        m_palette->reset();
        if (contacts().isEmpty())
            readPaletteFallback();
    }
    emit showPaletteChanged();
}

void InboxController::setShowCompose(bool show)
{
    if (show == m_showCompose)
        return;
    m_showCompose = show;
    if (show)
        m_compose->reset();
    emit showComposeChanged();
}

void InboxController::setShowWorkConsole(bool show)
{
    if (show == m_showWorkConsole)
        return;
    m_showWorkConsole = show;
    emit showWorkConsoleChanged();
}

void InboxController::dismissError()
{
    setErrorText(QString());
}

void InboxController::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void InboxController::onContactsChanged()
{
    if (m_showPalette) {
        m_palette->setContacts(paletteContacts());
        m_palette->setHasSelection(selected().has_value());
        searchPalette();
    }
}

void InboxController::setNotes(const QList<NoteRow>& notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    emit notesChanged();
}

// ---- Derived values -----------------------------------------------------------------------------------------------

std::optional<ContactRow> InboxController::selected() const
{
    if (!m_selectedId)
        return std::nullopt;
    for (const ContactRow& row : contacts()) {
        if (row.id == *m_selectedId)
            return row;
    }
    if (m_selectedRow && m_selectedRow->id == *m_selectedId)
        return m_selectedRow;
    return std::nullopt;
}

QList<ContactRow> InboxController::paletteContacts() const
{
    return contacts().isEmpty() ? m_paletteFallback : contacts();
}

bool InboxController::plainKeysMoveSelection() const
{
    return !m_showPalette && !m_thread->composerEditing();
}

QList<ContactRow> InboxController::forwardTargets(const QString& excludingId) const
{
    return m_list->contactsExcept(excludingId, forwardTargetLimit);
}

std::optional<Account> InboxController::accountBySlug(const QString& slug) const
{
    for (const Account& account : m_store.accounts()) {
        if (account.slug == slug)
            return account;
    }
    return std::nullopt;
}

// ---- Loading ------------------------------------------------------------------------------------------------------

void InboxController::onNotification(const QString& name, const QVariant& object)
{
    if (name == NotificationName::activeWorkspaceChanged) {
        m_list->scheduleReload();
    } else if (name == NotificationName::openConversation) {
        if (object.typeId() != QMetaType::QString)
            return;
        requestSelection(object.toString());
        m_list->scheduleReload();
    }
}

void InboxController::onRevisionChanged()
{
    // A reload waiting for its turn will read everything committed by then.
    if (m_revisionReload)
        return;
    const qint64 now = m_scheduler.nowMs();
    if (!m_lastRevisionReloadAt || now - *m_lastRevisionReloadAt >= revisionReloadIntervalMs) {
        m_lastRevisionReloadAt = now;
        m_list->scheduleReload();
        m_thread->reloadForRevision();
        return;
    }
    m_revisionReload = m_scheduler.schedule(*m_lastRevisionReloadAt + revisionReloadIntervalMs - now, this, [this] {
        m_revisionReload.reset();
        m_lastRevisionReloadAt = m_scheduler.nowMs();
        m_list->scheduleReload();
        m_thread->reloadForRevision();
    });
}

void InboxController::requestSelection(const QString& contactId)
{
    // Reads already started when the request came may not list the contact yet (a conversation just created).
    m_requestedSelection = SelectionRequest { contactId, m_list->isReading() };
}

bool InboxController::applySelectionRequest(bool readStartedBeforeRequest)
{
    if (!m_requestedSelection)
        return false;
    if (readStartedBeforeRequest)
        return true;
    const QString contactId = m_requestedSelection->contactId;
    // A filter chip that leaves the contact out gives way to the list of every contact, which is read next.
    if (!m_list->lists(contactId) && filter() != InboxFilter::all) {
        setFilter(InboxFilter::all);
        return true;
    }
    m_requestedSelection.reset();
    select(contactId, SelectedBy::user);
    return false;
}

bool InboxController::keepOpenPastTheList()
{
    // The list holds the newest 300 contacts of All: one the user opened further down (found by the palette, named by
    // a notification) stays open while All still counts it, as it would be listed were the list longer.
    if (!m_selectedId || m_selectedBy != SelectedBy::user || filter() != InboxFilter::all
        || contacts().size() < contactLimit)
        return false;
    const std::optional<ContactRow> row = ContactQueries(*m_db).fetchContact(*m_selectedId, true);
    if (!row || row->lastTs > contacts().constLast().lastTs)
        return false;
    m_selectedRow = row;
    return true;
}

void InboxController::onReadDelivered()
{
    m_readStartedBeforeRequest = m_requestedSelection && m_requestedSelection->skipsRunningRead;
    if (m_requestedSelection)
        m_requestedSelection->skipsRunningRead = false;
}

void InboxController::onReadApplied(bool searched)
{
    if (applySelectionRequest(m_readStartedBeforeRequest)) {
        // The selection is about to change: no repair in between.
    } else if (!searched && !(m_selectedId && m_list->lists(*m_selectedId)) && !keepOpenPastTheList()) {
        // A search keeps the selection even when the selected contact is not among the matches. Otherwise the first
        // contact stands in. On the first read it is the conversation the user opened the inbox to, so it is read;
        // later it stands in for one that left the list and is opened without a read receipt: the user did not
        // choose it, and under the unread filter each receipt would push the next contact in.
        const std::optional<QString> first
            = contacts().isEmpty() ? std::nullopt : std::optional<QString>(contacts().constFirst().id);
        if (first != m_selectedId)
            select(first, m_firstReadApplied ? SelectedBy::inbox : SelectedBy::user);
    }
    if (!searched)
        m_firstReadApplied = true;
    // The thread gets the selected contact's new details and the new forward targets.
    handOverSelection();
    emit reloadCompleted();
}

void InboxController::readPaletteFallback()
{
    readOnWorker(
        m_paletteRead, m_db->path(),
        [](LocalDB& reader) {
            return ContactQueries(reader).fetchContacts(InboxFilter::all, std::nullopt, contactLimit);
        },
        [this](const QList<ContactRow>& fallback) {
            m_paletteFallback = fallback;
            if (m_showPalette && contacts().isEmpty()) {
                m_palette->setContacts(m_paletteFallback);
                searchPalette();
            }
            emit paletteContactsChanged();
        });
}

void InboxController::searchPalette()
{
    const QString query = CommandPaletteModel::normalized(m_palette->query());
    // The contacts the palette was given hold every one they stand for, unless they stopped at their limit: then
    // the query is looked for among all of them, as the list would read them, so that a contact further down is
    // found too. The palette lists the given contacts that match meanwhile.
    const bool fromList = !contacts().isEmpty();
    if (!m_showPalette || query.isEmpty() || paletteContacts().size() < contactLimit) {
        m_paletteSearch.drop();
        return;
    }
    const InboxFilter filter = fromList ? m_list->filter() : InboxFilter::all;
    const QString listSearch = fromList ? m_list->search() : QString();
    readOnWorker(
        m_paletteSearch, m_db->path(),
        [filter, listSearch, query](LocalDB& reader) {
            return ContactQueries(reader).fetchContacts(
                filter, std::nullopt, CommandPaletteModel::contactLimitWithQuery, InboxList::searchTest(listSearch),
                [&query](const ContactRow& row) { return row.name.toLower().contains(query); });
        },
        [this, query](const QList<ContactRow>& found) {
            if (m_showPalette)
                m_palette->setFoundContacts(query, found);
        });
}

void InboxController::appeared()
{
    m_list->scheduleReload();
    m_thread->reloadForRevision();
    loadNotes();
}

void InboxController::loadNotes()
{
    setNotes(m_selectedId ? CRMQueries(*m_db).fetchNotes(*m_selectedId) : QList<NoteRow>());
}

void InboxController::onSelect()
{
    loadNotes();
    m_engine.setOpenContactId(m_selectedId);
    if (m_showPalette)
        m_palette->setHasSelection(selected().has_value());
    handOverSelection();
}

void InboxController::handOverSelection()
{
    const std::optional<ContactRow> contact = selected();
    if (!contact) {
        m_thread->setContact(std::nullopt);
        return;
    }
    const bool markRead = m_selectedBy == SelectedBy::user && !m_selectionMarkedRead;
    const bool alreadyOpen = m_thread->hasContact() && m_thread->contact().id == contact->id;
    m_thread->setContact(*contact,
                         markRead ? ThreadPaneController::Opening::byUser : ThreadPaneController::Opening::automatic);
    if (markRead) {
        // The thread marks a contact read only as it opens it; this one was open already.
        if (alreadyOpen)
            m_thread->markContactRead(*contact);
        m_selectionMarkedRead = true;
        // The list and the badge show the database's count at once, not the stale one until some later reload.
        if (contact->unread >= 1)
            raiseRevision();
    }
    m_thread->setForwardTargets(forwardTargets(contact->id));
}

void InboxController::raiseRevision()
{
    // The engine manager refreshes the unread badge with it; the revision reloads this screen on the next turn.
    m_engine.bumpInboxRevision();
}

void InboxController::retryWebSync(const QString& channel)
{
    setWebRetry(channel, { true, false, {} });
    m_engine.startUnifiedMCP(McpServerProcess::configuredPort());
    const Result<QString> queued = m_db->press(u"Asking for a web sync"_s, [&] {
        return DraftQueries(*m_db).queueWebPullSync(u"inbox:"_s + channel.toLower() + u":retry"_s);
    });
    if (!queued.logIfFailed("InboxController.retryWebSync"))
        setWebRetry(channel, { false, true, u"Retry failed: "_s + queued.error() });
    m_list->refreshSyncVisibility();
    // The server's start reports after this returns; one already running settles at once.
    QMetaObject::invokeMethod(this, &InboxController::settleWebRetries, Qt::QueuedConnection);
}

std::optional<InboxController::WebRetry> InboxController::webRetry(const QString& channel) const
{
    const auto found = m_webRetries.constFind(channel);
    return found == m_webRetries.cend() ? std::nullopt : std::optional(*found);
}

void InboxController::setWebRetry(const QString& channel, const WebRetry& retry)
{
    if (m_webRetries.value(channel) == retry && m_webRetries.contains(channel))
        return;
    m_webRetries.insert(channel, retry);
    emit webRetryChanged();
}

void InboxController::settleWebRetries()
{
    if (m_engine.mcpStarting())
        return;
    // The pull waits in the database for the server's worker, so it only comes about while the server runs.
    const WebRetry settled = m_engine.mcpRunning()
        ? WebRetry { false, false, u"Web pull queued"_s }
        : WebRetry { false, true,
                     m_engine.mcpError().isEmpty() ? u"Retry failed: the MCP server is not running"_s
                                                   : u"Retry failed: "_s + m_engine.mcpError() };
    for (const QString& channel : m_webRetries.keys()) {
        if (m_webRetries.value(channel).busy)
            setWebRetry(channel, settled);
    }
}
