#pragma once

#include "base/WorkerRead.h"
#include "db/InboxRows.h"
#include "db/MessageRows.h"
#include "db/WorkRows.h"
#include "engines/Account.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class AccountStore;
class EngineManager;
class LocalDB;
class QTimer;
class Scheduler;

// The inbox's contact list: the filter chip, the sort, the search and the channel and account filters, the rows of
// the last read (contacts and message hits), the sync visibility of the web channels and the workspace notice, and
// everything derived from them for drawing. InboxController owns it and keeps the selection over it. GUI thread
// only.
//
// Rows are read on a worker over a connection of its own, one read at a time with at most one waiting: under a
// steady stream of reloads each finished read is shown. A read made for a filter or search since changed is not
// applied. Reload requests of one event-loop turn become one reload.
class InboxList final : public QObject
{
    Q_OBJECT

public:
    // The Contacts | Messages toggle; only its own highlight reads it.
    enum class ViewMode { contacts, messages };
    Q_ENUM(ViewMode)
    // The order of the visible list.
    enum class SortMode { recent, unread };
    Q_ENUM(SortMode)

    // One labelled day of the visible list ("Today", "Yesterday", a medium date or "No date"), newest first.
    struct DateGroup
    {
        QString label;
        QList<ContactRow> rows;

        bool operator==(const DateGroup&) const = default;
    };
    // A web channel whose list may be out of date, with its newest conversation time (0: none).
    struct WebStaleness
    {
        QString channel;
        qint64 newest = 0;

        bool operator==(const WebStaleness&) const = default;
    };

    static constexpr int contactLimit = 300;
    static constexpr int searchHitLimit = 60;
    static constexpr int searchDebounceMs = 250;
    static constexpr qint64 webStaleAfterMs = 7'200'000;

    // The stores outlive the list. The scheduler runs the search debounce and is the clock for "Today" and the
    // staleness cut-off.
    InboxList(LocalDB& db, EngineManager& engine, AccountStore& store, Scheduler& scheduler, QObject* parent = nullptr);

    // The raw values "recent" and "unread"; any other text names no sort mode.
    static QString sortModeRawValue(SortMode mode);
    static std::optional<SortMode> sortModeFromRawValue(const QString& raw);

    // ---- State -------------------------------------------------------------------------------------------------

    // A change reloads.
    InboxFilter filter() const { return m_filter; }
    void setFilter(InboxFilter filter);
    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);
    // Acts through visible(), without a reload.
    SortMode sort() const { return m_sort; }
    void setSort(SortMode sort);
    // A change reloads after a quiet 0.25 s (the last of a burst wins).
    QString search() const { return m_search; }
    void setSearch(const QString& search);
    // Whether the search, trimmed of white space and line breaks, is non-empty.
    bool isSearching() const;
    // The rows a search lets through, as a read for it keeps them: those whose name or last message holds it,
    // trimmed of blanks, folded in case and accents. None for a blank search, which keeps every row.
    static std::function<bool(const ContactRow&)> searchTest(const QString& search);
    // Newest conversation first (at most 300).
    const QList<ContactRow>& contacts() const { return m_contacts; }
    // Empty while not searching.
    const QList<MessageHit>& messageHits() const { return m_messageHits; }
    // The channel code picked from the channel icons; acts through visible().
    const std::optional<QString>& channelFilter() const { return m_channelFilter; }
    void setChannelFilter(const std::optional<QString>& channel);
    // The account slug picked in the account switcher; acts through visible().
    const std::optional<QString>& accountFilter() const { return m_accountFilter; }
    void setAccountFilter(const std::optional<QString>& slug);
    // The one-time notice of an automatic workspace switch.
    const std::optional<QString>& workspaceNotice() const { return m_workspaceNotice; }
    // The sync health rows and the newest conversation time of "LINKEDIN" and "EMAIL", refreshed by every read.
    const QList<SyncHealthRow>& syncHealthRows() const { return m_syncHealthRows; }
    const QHash<QString, qint64>& newestWebChannelMessageAt() const { return m_newestWebChannelMessageAt; }
    // WhatsApp user ids whose avatar was asked for while the list lives.
    const QSet<QString>& avatarRequested() const { return m_avatarRequested; }
    // A read is running.
    bool isReading() const { return m_read.running(); }

    // ---- Derived values, computed on each call -------------------------------------------------------------------

    // The store's WhatsApp accounts (no, an unknown or the WhatsApp channel code), in store order.
    QList<Account> waAccounts() const;
    // contacts() narrowed by the channel and account filters, in the chosen order.
    QList<ContactRow> visible() const;
    // visible() cut into days, the newest day first and "No date" last.
    QList<DateGroup> visibleDateGroups() const;
    // Whether the list draws visible() in date sections: while sorted by recency and not searching.
    bool showsDateGroups() const;
    // The contacts top to bottom as the list draws them.
    QList<ContactRow> shownOrder() const;
    // The web channels to warn about, LinkedIn before e-mail.
    QList<WebStaleness> activeWebStaleness() const;
    // The account tag of a row: its account slug upper-cased, only for WhatsApp contacts while no account is picked
    // and at least two WhatsApp accounts exist.
    std::optional<QString> accountTag(const ContactRow& contact) const;
    // The account switcher is shown (two WhatsApp accounts or more), and its title.
    bool showsAccountSwitcher() const;
    QString accountSwitcherTitle() const;
    // The empty list's title, its detail line and whether it offers "Clear filter".
    QString emptyTitle() const;
    std::optional<QString> emptyDetail() const;
    bool emptyCanClear() const;
    // Whether contacts() holds the contact.
    bool lists(const QString& contactId) const;
    // Up to `limit` contacts of contacts() other than the given one, in order.
    QList<ContactRow> contactsExcept(const QString& excludingId, int limit) const;

    // ---- Loading -------------------------------------------------------------------------------------------------

    // Reads the rows now (a debounced search reload still waiting is dropped: this read sees the current search).
    void reload();
    // A reload on the next turn of the event loop; requests until then join it.
    void scheduleReload();
    // Reads the sync visibility again, on this thread.
    void refreshSyncVisibility();
    // "Clear filter" of the empty list.
    void clearActiveEmptyFilter();

signals:
    void filterChanged();
    void viewModeChanged();
    void sortChanged();
    void searchChanged();
    void contactsChanged();
    void messageHitsChanged();
    void channelFilterChanged();
    void accountFilterChanged();
    void workspaceNoticeChanged();
    // syncHealthRows() or newestWebChannelMessageAt() changed.
    void syncVisibilityChanged();
    // A read was delivered, applied or not (a read for a filter or search since changed is not).
    void readDelivered();
    // The rows of a read are about to replace contacts(), and have replaced them; `searched`: the read searched.
    void aboutToApplyRead();
    void readApplied(bool searched);

private:
    struct ReadResult;

    void startRead();
    void applyRead(const ReadResult& result);
    void requestMissingAvatars();
    void setContacts(const QList<ContactRow>& contacts);
    void setWorkspaceNotice(const std::optional<QString>& notice);

    LocalDB& m_db;
    EngineManager& m_engine;
    AccountStore& m_store;
    Scheduler& m_scheduler;

    InboxFilter m_filter;
    ViewMode m_viewMode = ViewMode::contacts;
    SortMode m_sort = SortMode::recent;
    QString m_search;
    std::optional<quint64> m_searchDebounce;
    QList<ContactRow> m_contacts;
    QList<MessageHit> m_messageHits;
    std::optional<QString> m_channelFilter;
    std::optional<QString> m_accountFilter;
    QSet<QString> m_avatarRequested;
    std::optional<QString> m_workspaceNotice;
    QList<SyncHealthRow> m_syncHealthRows;
    QHash<QString, qint64> m_newestWebChannelMessageAt;

    // Coalesces the reload requests of one event-loop turn.
    QTimer* m_reloadTimer;
    WorkerRead m_read { this };
    bool m_readWaiting = false;
};
