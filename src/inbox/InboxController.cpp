// The inbox screen's state, its derived lists and the reads that refill them.

#include "inbox/InboxController.h"

#include "base/AppNotifications.h"
#include "base/Channel.h"
#include "base/MediumDateFormat.h"
#include "base/Scheduler.h"
#include "db/CRMQueries.h"
#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "db/WAName.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"
#include "engines/AccountStore.h"
#include "engines/EngineCommands.h"
#include "engines/EngineManager.h"
#include "engines/McpServerProcess.h"
#include "inbox/ApprovalsBarModel.h"
#include "inbox/CommandPaletteModel.h"
#include "inbox/ComposeController.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/VoiceRecorder.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
using namespace Qt::StringLiterals;

const QString whatsApp = u"WHATSAPP"_s;
const QString linkedIn = u"LINKEDIN"_s;
const QString email = u"EMAIL"_s;
const QString whatsAppContactPrefix = u"ct:WHATSAPP:"_s;

// Case- and accent-insensitive form for the search: decomposed, marks dropped, case folded.
QString folded(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing
            && category != QChar::Mark_SpacingCombining)
            out += c;
    }
    return out.toCaseFolded();
}

struct SyncVisibility
{
    QList<SyncHealthRow> rows;
    QHash<QString, qint64> newest;
};

SyncVisibility readSyncVisibility(LocalDB& db)
{
    ContactQueries contacts(db);
    return { WorkQueries(db).fetchSyncHealthRows(),
             { { linkedIn, contacts.newestConversationTimestamp(linkedIn) },
               { email, contacts.newestConversationTimestamp(email) } } };
}
} // namespace

struct InboxController::ListResult
{
    InboxFilter filter {};
    QString search;
    QList<ContactRow> contacts;
    QList<MessageHit> hits;
    bool searched = false;
    SyncVisibility sync;
};

QString InboxController::sortModeRawValue(SortMode mode)
{
    return mode == SortMode::unread ? u"unread"_s : u"recent"_s;
}

std::optional<InboxController::SortMode> InboxController::sortModeFromRawValue(const QString& raw)
{
    if (raw == u"recent"_s)
        return SortMode::recent;
    if (raw == u"unread"_s)
        return SortMode::unread;
    return std::nullopt;
}

InboxController::InboxController(EngineManager& engine, AccountStore& store, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_store(store)
    , m_scheduler(scheduler)
    , m_approvalsBar(new ApprovalsBarModel(engine, this))
    , m_palette(new CommandPaletteModel(this))
    , m_compose(new ComposeController(store, this))
    , m_thread(new ThreadPaneController(engine, store, VoiceRecorder::forMicrophone(scheduler),
                                        VoiceRecorder::forMicrophone(scheduler), this))
    , m_filter(InboxFilter::all)
    , m_scope(u"All"_s)
    , m_reloadTimer(new QTimer(this))
{
    // Every engine revision and workspace switch of one event-loop turn ends in a single reload.
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(0);
    connect(m_reloadTimer, &QTimer::timeout, this, &InboxController::reload);

    connect(&m_engine, &EngineManager::inboxRevisionChanged, this, &InboxController::onRevisionChanged);
    // The open thread follows the revisions at the list's pace.
    m_thread->leaveRevisionsToOwner();
    // A poster on another thread reaches the handler queued on this one.
    connect(AppNotifications::instance(), &AppNotifications::posted, this, &InboxController::onNotification);

    connect(m_palette, &CommandPaletteModel::openContactRequested, this, &InboxController::openContactFromPalette);
    connect(m_palette, &CommandPaletteModel::actionRequested, this, &InboxController::runPaletteAction);
    connect(m_palette, &CommandPaletteModel::closeRequested, this, &InboxController::closePalette);
    connect(m_compose, &ComposeController::submitted, this, &InboxController::composeNew);
    connect(m_compose, &ComposeController::dismissRequested, this, [this] { setShowCompose(false); });
    connect(m_thread, &ThreadPaneController::inspectorToggleRequested, this, [this] { setShowCRM(!m_showCRM); });
}

void InboxController::setChannelLabel(std::function<QString(const QString&)> label)
{
    m_thread->setChannelLabel(label);
    m_approvalsBar->setChannelLabel(std::move(label));
}

// ---- State --------------------------------------------------------------------------------------------------------

void InboxController::setFilter(InboxFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    scheduleReload();
}

void InboxController::setViewMode(ViewMode mode)
{
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    emit viewModeChanged();
}

void InboxController::setSort(SortMode sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    emit sortChanged();
}

void InboxController::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
    // Only the last change of a burst less than 0.25 s apart reloads.
    if (m_searchDebounce)
        m_scheduler.cancel(*m_searchDebounce);
    m_searchDebounce = m_scheduler.schedule(searchDebounceMs, this, [this] {
        m_searchDebounce.reset();
        reload();
    });
}

bool InboxController::isSearching() const
{
    return !m_search.trimmed().isEmpty();
}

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
    if (contactId && !lists(*contactId))
        m_selectedRow = ContactQueries(*m_engine.db()).fetchContact(*contactId);
    if (changed)
        emit selectedIdChanged();
    onSelect();
}

bool InboxController::lists(const QString& contactId) const
{
    return std::any_of(m_contacts.cbegin(), m_contacts.cend(),
                       [&contactId](const ContactRow& row) { return row.id == contactId; });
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

void InboxController::setChannelFilter(const std::optional<QString>& channel)
{
    if (channel == m_channelFilter)
        return;
    m_channelFilter = channel;
    emit channelFilterChanged();
}

void InboxController::setAccountFilter(const std::optional<QString>& slug)
{
    if (slug == m_accountFilter)
        return;
    m_accountFilter = slug;
    emit accountFilterChanged();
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
        if (m_contacts.isEmpty())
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

void InboxController::setWorkspaceNotice(const std::optional<QString>& notice)
{
    if (notice == m_workspaceNotice)
        return;
    m_workspaceNotice = notice;
    emit workspaceNoticeChanged();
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

void InboxController::setContacts(const QList<ContactRow>& contacts)
{
    if (contacts == m_contacts)
        return;
    m_contacts = contacts;
    emit contactsChanged();
    if (m_showPalette) {
        m_palette->setContacts(paletteContacts());
        m_palette->setHasSelection(selected().has_value());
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

QList<Account> InboxController::waAccounts() const
{
    QList<Account> accounts;
    for (const Account& account : m_store.accounts()) {
        if (channelOf(account) == Channel::WhatsApp)
            accounts << account;
    }
    return accounts;
}

QList<ContactRow> InboxController::visible() const
{
    QList<ContactRow> rows;
    rows.reserve(m_contacts.size());
    for (const ContactRow& row : m_contacts) {
        if (m_channelFilter && !row.platforms.contains(*m_channelFilter))
            continue;
        if (m_accountFilter && row.account != *m_accountFilter)
            continue;
        rows << row;
    }
    if (m_sort == SortMode::unread) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ContactRow& a, const ContactRow& b) { return a.unread > b.unread; });
    }
    return rows;
}

QList<InboxController::DateGroup> InboxController::visibleDateGroups() const
{
    // Turning a moment into a local day is slow and the list reloads often: days are compared as ranges of
    // milliseconds, and rows, newest first, mostly share the day of the row before them.
    const QDate today = QDateTime::fromMSecsSinceEpoch(m_scheduler.nowMs()).date();
    const qint64 todayStart = today.startOfDay().toMSecsSinceEpoch();
    const qint64 tomorrowStart = today.addDays(1).startOfDay().toMSecsSinceEpoch();
    const qint64 yesterdayStart = today.addDays(-1).startOfDay().toMSecsSinceEpoch();
    std::unique_ptr<MediumDateFormat> mediumDate;
    qint64 dayStart = 0;
    qint64 dayEnd = 0;
    QString dayLabel;
    const auto label = [&](qint64 lastTs) {
        if (lastTs < 1)
            return u"No date"_s;
        if (lastTs >= todayStart && lastTs < tomorrowStart)
            return u"Today"_s;
        if (lastTs >= yesterdayStart && lastTs < todayStart)
            return u"Yesterday"_s;
        if (lastTs < dayStart || lastTs >= dayEnd) {
            const QDate day = QDateTime::fromMSecsSinceEpoch(lastTs).date();
            dayStart = day.startOfDay().toMSecsSinceEpoch();
            dayEnd = day.addDays(1).startOfDay().toMSecsSinceEpoch();
            if (!mediumDate)
                mediumDate = std::make_unique<MediumDateFormat>();
            dayLabel = mediumDate->format(day);
        }
        return dayLabel;
    };

    QList<DateGroup> groups;
    QHash<QString, qsizetype> groupOf;
    for (const ContactRow& row : visible()) {
        const QString text = label(row.lastTs);
        const auto found = groupOf.constFind(text);
        if (found == groupOf.constEnd()) {
            groupOf.insert(text, groups.size());
            groups.append(DateGroup { text, { row } });
        } else {
            groups[*found].rows << row;
        }
    }
    for (DateGroup& group : groups) {
        std::stable_sort(group.rows.begin(), group.rows.end(),
                         [](const ContactRow& a, const ContactRow& b) { return a.lastTs > b.lastTs; });
    }
    std::stable_sort(groups.begin(), groups.end(), [](const DateGroup& a, const DateGroup& b) {
        return a.rows.constFirst().lastTs > b.rows.constFirst().lastTs;
    });
    return groups;
}

bool InboxController::showsDateGroups() const
{
    return m_sort == SortMode::recent && !isSearching();
}

QList<ContactRow> InboxController::shownOrder() const
{
    if (!showsDateGroups())
        return visible();
    QList<ContactRow> rows;
    for (const DateGroup& group : visibleDateGroups())
        rows += group.rows;
    return rows;
}

std::optional<ContactRow> InboxController::selected() const
{
    if (!m_selectedId)
        return std::nullopt;
    for (const ContactRow& row : m_contacts) {
        if (row.id == *m_selectedId)
            return row;
    }
    if (m_selectedRow && m_selectedRow->id == *m_selectedId)
        return m_selectedRow;
    return std::nullopt;
}

QList<InboxController::WebStaleness> InboxController::activeWebStaleness() const
{
    QStringList candidates;
    if (!m_channelFilter)
        candidates = { linkedIn, email };
    else if (*m_channelFilter == linkedIn || *m_channelFilter == email)
        candidates = { *m_channelFilter };
    if (candidates.isEmpty())
        return {};

    const bool unhealthy = std::any_of(m_syncHealthRows.cbegin(), m_syncHealthRows.cend(), [](const SyncHealthRow& r) {
        const QString status = r.status.toLower();
        return (r.source == u"bootstrap"_s || r.source == u"inbox"_s)
            && (status == u"error"_s || status == u"waiting_for_web"_s);
    });
    const qint64 cutoff = m_scheduler.nowMs() - webStaleAfterMs;

    QList<WebStaleness> stale;
    for (const QString& channel : std::as_const(candidates)) {
        const qint64 newest = m_newestWebChannelMessageAt.value(channel, 0);
        if (unhealthy || (newest >= 1 && newest < cutoff))
            stale.append(WebStaleness { channel, newest });
    }
    return stale;
}

QList<ContactRow> InboxController::paletteContacts() const
{
    return m_contacts.isEmpty() ? m_paletteFallback : m_contacts;
}

std::optional<QString> InboxController::accountTag(const ContactRow& contact) const
{
    if (m_accountFilter || contact.account.isEmpty() || !contact.platforms.contains(whatsApp)
        || waAccounts().size() < 2)
        return std::nullopt;
    return contact.account.toUpper();
}

bool InboxController::showsAccountSwitcher() const
{
    return waAccounts().size() >= 2;
}

QString InboxController::accountSwitcherTitle() const
{
    if (m_accountFilter) {
        for (const Account& account : waAccounts()) {
            if (account.slug == *m_accountFilter)
                return account.name;
        }
    }
    return u"All accounts"_s;
}

QString InboxController::emptyTitle() const
{
    if (!WAName::trimBlanks(m_search).isEmpty())
        return u"No conversations match \u201C"_s + m_search.trimmed() + u"\u201D"_s;
    if (m_channelFilter)
        return u"No "_s + *m_channelFilter + u" conversations \u2014 channel filter active"_s;
    if (m_accountFilter)
        return u"No conversations for "_s + m_accountFilter->toUpper() + u" \u2014 account filter active"_s;
    switch (m_filter) {
    case InboxFilter::needsMe:
        return u"No conversations need you \u2014 view filter active"_s;
    case InboxFilter::today:
        return u"No conversations today \u2014 view filter active"_s;
    case InboxFilter::all:
        return u"No conversations"_s;
    case InboxFilter::archived:
        break;
    }
    return u"Nothing archived"_s;
}

std::optional<QString> InboxController::emptyDetail() const
{
    if (!WAName::trimBlanks(m_search).isEmpty())
        return u"Search checks contact names and latest message previews."_s;
    if (!m_channelFilter && !m_accountFilter && m_filter == InboxFilter::all)
        return u"Pair a WhatsApp account in Accounts \u2014 chats appear here."_s;
    return std::nullopt;
}

bool InboxController::emptyCanClear() const
{
    if (!WAName::trimBlanks(m_search).isEmpty() || m_channelFilter || m_accountFilter)
        return true;
    return m_filter == InboxFilter::needsMe || m_filter == InboxFilter::today;
}

bool InboxController::plainKeysMoveSelection() const
{
    return !m_showPalette && !m_thread->composerEditing();
}

QList<ContactRow> InboxController::forwardTargets(const QString& excludingId) const
{
    QList<ContactRow> targets;
    for (const ContactRow& row : m_contacts) {
        if (targets.size() == forwardTargetLimit)
            break;
        if (row.id != excludingId)
            targets << row;
    }
    return targets;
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
        scheduleReload();
    } else if (name == NotificationName::openConversation) {
        if (object.typeId() != QMetaType::QString)
            return;
        requestSelection(object.toString());
        scheduleReload();
    }
}

void InboxController::scheduleReload()
{
    if (!m_reloadTimer->isActive())
        m_reloadTimer->start();
}

void InboxController::onRevisionChanged()
{
    // A reload waiting for its turn will read everything committed by then.
    if (m_revisionReload)
        return;
    const qint64 now = m_scheduler.nowMs();
    if (!m_lastRevisionReloadAt || now - *m_lastRevisionReloadAt >= revisionReloadIntervalMs) {
        m_lastRevisionReloadAt = now;
        scheduleReload();
        m_thread->reloadForRevision();
        return;
    }
    m_revisionReload = m_scheduler.schedule(*m_lastRevisionReloadAt + revisionReloadIntervalMs - now, this, [this] {
        m_revisionReload.reset();
        m_lastRevisionReloadAt = m_scheduler.nowMs();
        scheduleReload();
        m_thread->reloadForRevision();
    });
}

void InboxController::requestSelection(const QString& contactId)
{
    // Reads already started when the request came may not list the contact yet (a conversation just created).
    m_requestedSelection = SelectionRequest { contactId, m_listRead.running() };
}

bool InboxController::applySelectionRequest(bool readStartedBeforeRequest)
{
    if (!m_requestedSelection)
        return false;
    if (readStartedBeforeRequest)
        return true;
    const QString contactId = m_requestedSelection->contactId;
    // A filter chip that leaves the contact out gives way to the list of every contact, which is read next.
    if (!lists(contactId) && m_filter != InboxFilter::all) {
        setFilter(InboxFilter::all);
        return true;
    }
    m_requestedSelection.reset();
    select(contactId, SelectedBy::user);
    return false;
}

void InboxController::reload()
{
    // This read sees the current search; a debounced reload still waiting would only repeat it.
    if (m_searchDebounce) {
        m_scheduler.cancel(*m_searchDebounce);
        m_searchDebounce.reset();
    }
    startListRead();
}

void InboxController::startListRead()
{
    // One read at a time and at most one waiting: under a steady stream of revisions each finished read is shown,
    // instead of every read being overtaken by the next and the list staying frozen until the stream stops.
    if (m_listRead.running()) {
        m_listReadWaiting = true;
        return;
    }
    LocalDB& db = *m_engine.db();
    // A repair of the workspace choice happens here, on the application's connection, so the reader only reads.
    db.activeWorkspaceId(true);

    const InboxFilter filter = m_filter;
    const QString search = m_search;
    // A connection per read: opening one costs a fraction of the read, and a connection kept on a pool thread would
    // keep a cached workspace that no notification can reach there.
    readOnWorker(
        m_listRead, db.path(),
        [filter, search](LocalDB& reader) {
            ListResult result;
            result.filter = filter;
            result.search = search;
            result.contacts = ContactQueries(reader).fetchContacts(filter, std::nullopt, contactLimit);
            const QString query = WAName::trimBlanks(search);
            if (!query.isEmpty()) {
                const QString needle = folded(query);
                result.contacts.removeIf([&needle](const ContactRow& row) {
                    return !folded(row.name).contains(needle) && !folded(row.snippet).contains(needle);
                });
                result.hits = MessageQueries(reader).searchMessages(query, searchHitLimit);
                result.searched = true;
            }
            result.sync = readSyncVisibility(reader);
            return result;
        },
        [this](const ListResult& result) {
            const bool startedBeforeRequest = m_requestedSelection && m_requestedSelection->skipsRunningRead;
            if (m_requestedSelection)
                m_requestedSelection->skipsRunningRead = false;
            // A read made for a filter or search since changed is not shown; the read waiting covers the new one.
            if (result.filter == m_filter && result.search == m_search)
                applyList(result, startedBeforeRequest);
            if (std::exchange(m_listReadWaiting, false))
                startListRead();
        });
}

void InboxController::applyList(const ListResult& result, bool readStartedBeforeRequest)
{
    // The selected contact keeps the row it was last read with while a read does not list it (a search's), so the
    // thread and the inspector go on showing it.
    if (const std::optional<ContactRow> current = selected())
        m_selectedRow = current;
    setContacts(result.contacts);
    if (result.hits != m_messageHits) {
        m_messageHits = result.hits;
        emit messageHitsChanged();
    }
    if (const std::optional<QString> notice = LocalDB::consumeWorkspaceSelectionNotice())
        setWorkspaceNotice(notice);
    requestMissingAvatars();
    if (result.sync.rows != m_syncHealthRows || result.sync.newest != m_newestWebChannelMessageAt) {
        m_syncHealthRows = result.sync.rows;
        m_newestWebChannelMessageAt = result.sync.newest;
        emit syncVisibilityChanged();
    }

    if (applySelectionRequest(readStartedBeforeRequest)) {
        // The selection is about to change: no repair in between.
    } else if (!result.searched && !(m_selectedId && lists(*m_selectedId))) {
        // A search keeps the selection even when the selected contact is not among the matches. Otherwise the first
        // contact stands in, opened without a read receipt: the user did not choose it.
        const std::optional<QString> first
            = m_contacts.isEmpty() ? std::nullopt : std::optional<QString>(m_contacts.constFirst().id);
        if (first != m_selectedId)
            select(first, SelectedBy::inbox);
    }
    // The thread gets the selected contact's new details and the new forward targets.
    handOverSelection();
    emit reloadCompleted();
}

void InboxController::readPaletteFallback()
{
    readOnWorker(
        m_paletteRead, m_engine.db()->path(),
        [](LocalDB& reader) {
            return ContactQueries(reader).fetchContacts(InboxFilter::all, std::nullopt, contactLimit);
        },
        [this](const QList<ContactRow>& contacts) {
            m_paletteFallback = contacts;
            if (m_showPalette && m_contacts.isEmpty())
                m_palette->setContacts(m_paletteFallback);
            emit paletteContactsChanged();
        });
}

void InboxController::loadNotes()
{
    setNotes(m_selectedId ? CRMQueries(*m_engine.db()).fetchNotes(*m_selectedId) : QList<NoteRow>());
}

void InboxController::requestMissingAvatars()
{
    const QList<Account> whatsAppAccounts = waAccounts();
    for (const ContactRow& contact : std::as_const(m_contacts)) {
        if (!contact.avatarPath.isEmpty() || !contact.platforms.contains(whatsApp) || contact.account.isEmpty()
            || !contact.id.startsWith(whatsAppContactPrefix))
            continue;
        const QString jid = contact.id.mid(whatsAppContactPrefix.size());
        if (m_avatarRequested.contains(jid))
            continue;
        const auto account = std::find_if(whatsAppAccounts.cbegin(), whatsAppAccounts.cend(),
                                          [&contact](const Account& a) { return a.slug == contact.account; });
        // Not marked: a later reload, once the account exists, asks again.
        if (account == whatsAppAccounts.cend())
            continue;
        m_avatarRequested.insert(jid);
        m_engine.writeCommand(*account, EngineCommands::fetchAvatar(jid));
    }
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
    m_engine.startUnifiedMCP(McpServerProcess::configuredPort());
    report(DraftQueries(*m_engine.db()).queueWebPullSync(u"inbox:"_s + channel.toLower() + u":retry"_s),
           "InboxController.retryWebSync");
    const SyncVisibility sync = readSyncVisibility(*m_engine.db());
    if (sync.rows != m_syncHealthRows || sync.newest != m_newestWebChannelMessageAt) {
        m_syncHealthRows = sync.rows;
        m_newestWebChannelMessageAt = sync.newest;
        emit syncVisibilityChanged();
    }
}
