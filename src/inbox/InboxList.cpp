#include "inbox/InboxList.h"

#include "base/Channel.h"
#include "base/MediumDateFormat.h"
#include "base/Scheduler.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "db/WAName.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"
#include "engines/AccountStore.h"
#include "engines/EngineCommands.h"
#include "engines/EngineManager.h"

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

struct InboxList::ReadResult
{
    InboxFilter filter {};
    QString search;
    QList<ContactRow> contacts;
    QList<MessageHit> hits;
    bool searched = false;
    SyncVisibility sync;
};

QString InboxList::sortModeRawValue(SortMode mode)
{
    return mode == SortMode::unread ? u"unread"_s : u"recent"_s;
}

std::optional<InboxList::SortMode> InboxList::sortModeFromRawValue(const QString& raw)
{
    if (raw == u"recent"_s)
        return SortMode::recent;
    if (raw == u"unread"_s)
        return SortMode::unread;
    return std::nullopt;
}

InboxList::InboxList(LocalDB& db, EngineManager& engine, AccountStore& store, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_engine(engine)
    , m_store(store)
    , m_scheduler(scheduler)
    , m_filter(InboxFilter::all)
    , m_reloadTimer(new QTimer(this))
{
    // Every engine revision and workspace switch of one event-loop turn ends in a single reload.
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(0);
    connect(m_reloadTimer, &QTimer::timeout, this, &InboxList::reload);
}

// ---- State --------------------------------------------------------------------------------------------------------

void InboxList::setFilter(InboxFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    scheduleReload();
}

void InboxList::setViewMode(ViewMode mode)
{
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    emit viewModeChanged();
}

void InboxList::setSort(SortMode sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    emit sortChanged();
}

void InboxList::setSearch(const QString& search)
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

bool InboxList::isSearching() const
{
    return !m_search.trimmed().isEmpty();
}

void InboxList::setChannelFilter(const std::optional<QString>& channel)
{
    if (channel == m_channelFilter)
        return;
    m_channelFilter = channel;
    emit channelFilterChanged();
}

void InboxList::setAccountFilter(const std::optional<QString>& slug)
{
    if (slug == m_accountFilter)
        return;
    m_accountFilter = slug;
    emit accountFilterChanged();
}

void InboxList::setWorkspaceNotice(const std::optional<QString>& notice)
{
    if (notice == m_workspaceNotice)
        return;
    m_workspaceNotice = notice;
    emit workspaceNoticeChanged();
}

void InboxList::setContacts(const QList<ContactRow>& contacts)
{
    if (contacts == m_contacts)
        return;
    m_contacts = contacts;
    emit contactsChanged();
}

// ---- Derived values -----------------------------------------------------------------------------------------------

QList<Account> InboxList::waAccounts() const
{
    QList<Account> accounts;
    for (const Account& account : m_store.accounts()) {
        if (channelOf(account) == Channel::WhatsApp)
            accounts << account;
    }
    return accounts;
}

QList<ContactRow> InboxList::visible() const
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

QList<InboxList::DateGroup> InboxList::visibleDateGroups() const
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

bool InboxList::showsDateGroups() const
{
    return m_sort == SortMode::recent && !isSearching();
}

QList<ContactRow> InboxList::shownOrder() const
{
    if (!showsDateGroups())
        return visible();
    QList<ContactRow> rows;
    for (const DateGroup& group : visibleDateGroups())
        rows += group.rows;
    return rows;
}

QList<InboxList::WebStaleness> InboxList::activeWebStaleness() const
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

std::optional<QString> InboxList::accountTag(const ContactRow& contact) const
{
    if (m_accountFilter || contact.account.isEmpty() || !contact.platforms.contains(whatsApp)
        || waAccounts().size() < 2)
        return std::nullopt;
    return contact.account.toUpper();
}

bool InboxList::showsAccountSwitcher() const
{
    return waAccounts().size() >= 2;
}

QString InboxList::accountSwitcherTitle() const
{
    if (m_accountFilter) {
        for (const Account& account : waAccounts()) {
            if (account.slug == *m_accountFilter)
                return account.name;
        }
    }
    return u"All accounts"_s;
}

QString InboxList::emptyTitle() const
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

std::optional<QString> InboxList::emptyDetail() const
{
    if (!WAName::trimBlanks(m_search).isEmpty())
        return u"Search checks contact names and latest message previews."_s;
    if (!m_channelFilter && !m_accountFilter && m_filter == InboxFilter::all)
        return u"Pair a WhatsApp account in Accounts \u2014 chats appear here."_s;
    return std::nullopt;
}

bool InboxList::emptyCanClear() const
{
    if (!WAName::trimBlanks(m_search).isEmpty() || m_channelFilter || m_accountFilter)
        return true;
    return m_filter == InboxFilter::needsMe || m_filter == InboxFilter::today;
}

bool InboxList::lists(const QString& contactId) const
{
    return std::any_of(m_contacts.cbegin(), m_contacts.cend(),
                       [&contactId](const ContactRow& row) { return row.id == contactId; });
}

QList<ContactRow> InboxList::contactsExcept(const QString& excludingId, int limit) const
{
    QList<ContactRow> rows;
    for (const ContactRow& row : m_contacts) {
        if (rows.size() == limit)
            break;
        if (row.id != excludingId)
            rows << row;
    }
    return rows;
}

std::function<bool(const ContactRow&)> InboxList::searchTest(const QString& search)
{
    const QString query = WAName::trimBlanks(search);
    if (query.isEmpty())
        return {};
    return [needle = folded(query)](const ContactRow& row) {
        return folded(row.name).contains(needle) || folded(row.snippet).contains(needle);
    };
}

// ---- Loading ------------------------------------------------------------------------------------------------------

void InboxList::scheduleReload()
{
    if (!m_reloadTimer->isActive())
        m_reloadTimer->start();
}

void InboxList::reload()
{
    // This read sees the current search; a debounced reload still waiting would only repeat it.
    if (m_searchDebounce) {
        m_scheduler.cancel(*m_searchDebounce);
        m_searchDebounce.reset();
    }
    startRead();
}

void InboxList::startRead()
{
    // One read at a time and at most one waiting: under a steady stream of revisions each finished read is shown,
    // instead of every read being overtaken by the next and the list staying frozen until the stream stops.
    if (m_read.running()) {
        m_readWaiting = true;
        return;
    }
    // A repair of the workspace choice happens here, on the application's connection, so the reader only reads.
    m_db.activeWorkspaceId(true);

    const InboxFilter filter = m_filter;
    const QString search = m_search;
    // A connection per read: opening one costs a fraction of the read, and a connection kept on a pool thread would
    // keep a cached workspace that no notification can reach there.
    readOnWorker(
        m_read, m_db.path(),
        [filter, search](LocalDB& reader) {
            ReadResult result;
            result.filter = filter;
            result.search = search;
            const QString query = WAName::trimBlanks(search);
            if (query.isEmpty()) {
                result.contacts = ContactQueries(reader).fetchContacts(filter, std::nullopt, contactLimit);
            } else {
                // The matches are looked for among every contact of the filter: the first 300 alone would leave a
                // contact further down unfound.
                result.contacts
                    = ContactQueries(reader).fetchContacts(filter, std::nullopt, contactLimit, searchTest(search));
                result.hits = MessageQueries(reader).searchMessages(query, searchHitLimit);
                result.searched = true;
            }
            result.sync = readSyncVisibility(reader);
            return result;
        },
        [this](const ReadResult& result) {
            emit readDelivered();
            // A read made for a filter or search since changed is not shown; the read waiting covers the new one.
            if (result.filter == m_filter && result.search == m_search)
                applyRead(result);
            if (std::exchange(m_readWaiting, false))
                startRead();
        });
}

void InboxList::applyRead(const ReadResult& result)
{
    emit aboutToApplyRead();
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
    emit readApplied(result.searched);
}

void InboxList::requestMissingAvatars()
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

void InboxList::refreshSyncVisibility()
{
    const SyncVisibility sync = readSyncVisibility(m_db);
    if (sync.rows != m_syncHealthRows || sync.newest != m_newestWebChannelMessageAt) {
        m_syncHealthRows = sync.rows;
        m_newestWebChannelMessageAt = sync.newest;
        emit syncVisibilityChanged();
    }
}

void InboxList::clearActiveEmptyFilter()
{
    setChannelFilter(std::nullopt);
    setAccountFilter(std::nullopt);
    if (m_filter != InboxFilter::archived)
        setFilter(InboxFilter::all);
    if (!WAName::trimBlanks(m_search).isEmpty())
        setSearch(QString());
    reload();
}
