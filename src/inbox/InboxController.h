#pragma once

#include "base/Result.h"
#include "base/WorkerRead.h"
#include "db/CRMRows.h"
#include "db/DraftRows.h"
#include "db/InboxRows.h"
#include "db/MessageRows.h"
#include "db/WorkRows.h"
#include "engines/Account.h"
#include "inbox/InboxList.h"
#include "inbox/PaletteAction.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class AccountStore;
class ApprovalsBarModel;
class CommandPaletteModel;
class ComposeController;
class DraftDispatcher;
class EngineManager;
class LocalDB;
class QTimer;
class Scheduler;
class ThreadPaneController;

// The inbox screen's state and the actions that change it: the contact list (its filters, sort, search and rows:
// InboxList, a part owned here, whose state this forwards), the selection and its notes, the flags of the overlays and
// sheets, and every lasting act of the list, the inspector's notes, the approvals bar, the palette and the compose
// sheet. The widgets draw what this holds and forward the user's acts to its slots; it reads the database and talks to
// the engines. GUI thread only.
//
// The open conversation is its thread's (see ThreadPaneController, a part owned here): the selection goes to the
// thread one way, as the selected contact and the contacts to offer for forwarding, and the thread asks back only
// to toggle the inspector.
//
// The list reads its rows on a worker thread (see InboxList). Workspace switches arriving in one event-loop turn
// cause one reload; so do the engines' revisions, which during a burst reload the list and the open thread at most
// four times a second, the last of them always. After each read the selection is repaired or a requested one made.
//
// Only a conversation the user opens is marked read (a click, the keys, a search hit, the palette, the compose sheet
// or "qorv.openConversation"); the contact the inbox falls back to when the selected one leaves the list is opened
// without a read receipt.
class InboxController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(InboxFilter filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(ViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(SortMode sort READ sort WRITE setSort NOTIFY sortChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QList<ContactRow> contacts READ contacts NOTIFY contactsChanged)
    Q_PROPERTY(QList<MessageHit> messageHits READ messageHits NOTIFY messageHitsChanged)
    Q_PROPERTY(std::optional<QString> selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(QList<NoteRow> notes READ notes NOTIFY notesChanged)
    Q_PROPERTY(std::optional<PendingDraft> confirmDraft READ confirmDraft NOTIFY confirmDraftChanged)
    Q_PROPERTY(bool showCRM READ showCRM WRITE setShowCRM NOTIFY showCRMChanged)
    Q_PROPERTY(
        std::optional<QString> channelFilter READ channelFilter WRITE setChannelFilter NOTIFY channelFilterChanged)
    Q_PROPERTY(
        std::optional<QString> accountFilter READ accountFilter WRITE setAccountFilter NOTIFY accountFilterChanged)
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(bool showPalette READ showPalette WRITE setShowPalette NOTIFY showPaletteChanged)
    Q_PROPERTY(bool showCompose READ showCompose WRITE setShowCompose NOTIFY showComposeChanged)
    Q_PROPERTY(bool showWorkConsole READ showWorkConsole WRITE setShowWorkConsole NOTIFY showWorkConsoleChanged)
    Q_PROPERTY(std::optional<QString> workspaceNotice READ workspaceNotice NOTIFY workspaceNoticeChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QList<SyncHealthRow> syncHealthRows READ syncHealthRows NOTIFY syncVisibilityChanged)

public:
    using ViewMode = InboxList::ViewMode;
    using SortMode = InboxList::SortMode;
    using DateGroup = InboxList::DateGroup;
    using WebStaleness = InboxList::WebStaleness;
    // A staleness banner's retry: busy until the MCP server has started (or failed), then what came of it.
    struct WebRetry
    {
        bool busy = false;
        bool failed = false;
        // Once not busy: the pull queued, or why it will not come.
        QString result;

        bool operator==(const WebRetry&) const = default;
    };

    static QString sortModeRawValue(SortMode mode) { return InboxList::sortModeRawValue(mode); }
    static std::optional<SortMode> sortModeFromRawValue(const QString& raw)
    {
        return InboxList::sortModeFromRawValue(raw);
    }

    // Limits of the reads.
    static constexpr int contactLimit = InboxList::contactLimit;
    static constexpr int searchHitLimit = InboxList::searchHitLimit;
    static constexpr int searchDebounceMs = InboxList::searchDebounceMs;
    // While the engines' revisions keep coming, the list and the open thread reload at most once per this many ms;
    // the first revision after a quiet spell reloads at once.
    static constexpr int revisionReloadIntervalMs = 250;
    static constexpr int forwardTargetLimit = 12;
    static constexpr qint64 webStaleAfterMs = InboxList::webStaleAfterMs;

    // `db` (the application's connection), the engine manager, the draft dispatcher and the account store outlive the
    // controller. The scheduler runs the search
    // debounce and is its clock for "Today" and the staleness cut-off (tests pass a manual one). The thread records
    // voice notes and dictation from the microphone.
    InboxController(LocalDB& db, EngineManager& engine, DraftDispatcher& dispatcher, AccountStore& store,
                    Scheduler& scheduler, QObject* parent = nullptr);

    // ---- Seams for what only the GUI can do; each has a harmless default --------------------------------------------

    // The short label of a channel code ("WA" for WhatsApp) used in the thread's error texts and the approvals bar;
    // the GUI passes PlatformStyle::label. Default: the code itself.
    void setChannelLabel(std::function<QString(const QString& channel)> label);

    // ---- Parts owned here -------------------------------------------------------------------------------------------

    // The contact list; the state and derived values below that concern it are its own, forwarded.
    InboxList* list() const { return m_list; }
    // The rows of the pending-approvals bar (the dispatcher's pending drafts).
    ApprovalsBarModel* approvalsBar() const { return m_approvalsBar; }
    // The command palette's list; reset (empty query, first row) each time the palette is shown.
    CommandPaletteModel* palette() const { return m_palette; }
    // The compose sheet's inputs; reset each time the sheet is shown.
    ComposeController* compose() const { return m_compose; }
    // The open conversation: it follows the selection (see selectedId) and owns everything the thread pane shows.
    ThreadPaneController* thread() const { return m_thread; }

    // ---- State -------------------------------------------------------------------------------------------------

    // The filter chip; a change reloads.
    InboxFilter filter() const { return m_list->filter(); }
    void setFilter(InboxFilter filter) { m_list->setFilter(filter); }
    ViewMode viewMode() const { return m_list->viewMode(); }
    void setViewMode(ViewMode mode) { m_list->setViewMode(mode); }
    // Acts through visible(), without a reload.
    SortMode sort() const { return m_list->sort(); }
    void setSort(SortMode sort) { m_list->setSort(sort); }
    // The search text; a change reloads after a quiet 0.25 s (the last of a burst wins).
    QString search() const { return m_list->search(); }
    void setSearch(const QString& search) { m_list->setSearch(search); }
    // Whether the search, trimmed of white space and line breaks, is non-empty.
    bool isSearching() const { return m_list->isSearching(); }
    // The contacts of the last reload, newest conversation first (at most 300).
    const QList<ContactRow>& contacts() const { return m_list->contacts(); }
    // The message hits of the last reload; empty while not searching.
    const QList<MessageHit>& messageHits() const { return m_list->messageHits(); }
    // The open conversation's contact id; every change reads its notes and tells the engines which contact is open,
    // and the thread shows it (see selected()), with its reply channel. Setting it is the user's choice: the
    // conversation is marked read, also when it is the one the inbox had opened on its own. A contact the list does
    // not hold (a search hit's) is opened with its own row. No selection closes the thread.
    const std::optional<QString>& selectedId() const { return m_selectedId; }
    void setSelectedId(const std::optional<QString>& contactId);
    // The selected contact's notes, newest first.
    const QList<NoteRow>& notes() const { return m_notes; }
    // The draft whose send confirmation is open: a copy taken when its button was pressed.
    const std::optional<PendingDraft>& confirmDraft() const { return m_confirmDraft; }
    // The user wants the contact inspector.
    bool showCRM() const { return m_showCRM; }
    void setShowCRM(bool show);
    // The channel code picked from the channel icons; acts through visible().
    const std::optional<QString>& channelFilter() const { return m_list->channelFilter(); }
    void setChannelFilter(const std::optional<QString>& channel) { m_list->setChannelFilter(channel); }
    // The account slug picked in the account switcher; acts through visible().
    const std::optional<QString>& accountFilter() const { return m_list->accountFilter(); }
    void setAccountFilter(const std::optional<QString>& slug) { m_list->setAccountFilter(slug); }
    // The scope pill ("All", "GTM", "CX", "Ops"); nothing else reads it.
    QString scope() const { return m_scope; }
    void setScope(const QString& scope);
    // The command palette is shown; showing it resets the palette.
    bool showPalette() const { return m_showPalette; }
    void setShowPalette(bool show);
    // The compose sheet is shown; showing it resets the sheet.
    bool showCompose() const { return m_showCompose; }
    void setShowCompose(bool show);
    // The work console overlay is shown.
    bool showWorkConsole() const { return m_showWorkConsole; }
    void setShowWorkConsole(bool show);
    // The one-time notice of an automatic workspace switch.
    const std::optional<QString>& workspaceNotice() const { return m_list->workspaceNotice(); }
    // Why the user's last list, approvals-bar, palette or compose action failed to be stored; empty when none. The
    // screen shows it until it is dismissed or another action fails.
    const QString& errorText() const { return m_errorText; }
    void dismissError();
    // The sync health rows and the newest conversation time of "LINKEDIN" and "EMAIL", refreshed by every reload.
    const QList<SyncHealthRow>& syncHealthRows() const { return m_list->syncHealthRows(); }
    const QHash<QString, qint64>& newestWebChannelMessageAt() const { return m_list->newestWebChannelMessageAt(); }
    // WhatsApp user ids whose avatar was asked for while this screen lives.
    const QSet<QString>& avatarRequested() const { return m_list->avatarRequested(); }

    // ---- Derived values, computed on each call -------------------------------------------------------------------

    // The store's WhatsApp accounts (no, an unknown or the WhatsApp channel code), in store order.
    QList<Account> waAccounts() const { return m_list->waAccounts(); }
    // The contacts the list shows: contacts() narrowed by the channel and account filters, in the chosen order.
    QList<ContactRow> visible() const { return m_list->visible(); }
    // visible() cut into days, the newest day first and "No date" last.
    QList<DateGroup> visibleDateGroups() const { return m_list->visibleDateGroups(); }
    // Whether the list draws visible() in date sections: while sorted by recency and not searching. Sorted by unread
    // it draws them in that order, unsectioned, so the sort shows.
    bool showsDateGroups() const { return m_list->showsDateGroups(); }
    // The contacts top to bottom as the list draws them; the keys move the selection along this order.
    QList<ContactRow> shownOrder() const { return m_list->shownOrder(); }
    // The row of the selected contact: in contacts(), or else the row it was opened with while the list does not hold
    // it (a search hit, a contact no filter lists); none without a selection or once a reload let it go.
    std::optional<ContactRow> selected() const;
    // The web channels to warn about, LinkedIn before e-mail.
    QList<WebStaleness> activeWebStaleness() const { return m_list->activeWebStaleness(); }
    // The last retry of the channel's banner; none before the first.
    std::optional<WebRetry> webRetry(const QString& channel) const;
    // The contacts the palette offers: contacts(), or while that is empty the newest 300 of the All filter. A query
    // that they stop short of is looked for among every contact they stand for.
    QList<ContactRow> paletteContacts() const;

    // The account tag of a list row: its account slug upper-cased, only for WhatsApp contacts while no account is
    // picked and at least two WhatsApp accounts exist.
    std::optional<QString> accountTag(const ContactRow& contact) const { return m_list->accountTag(contact); }
    // The account switcher is shown (two WhatsApp accounts or more), and its title: the picked account's name, else
    // "All accounts".
    bool showsAccountSwitcher() const { return m_list->showsAccountSwitcher(); }
    QString accountSwitcherTitle() const { return m_list->accountSwitcherTitle(); }
    // The empty list's title, its detail line and whether it offers "Clear filter".
    QString emptyTitle() const { return m_list->emptyTitle(); }
    std::optional<QString> emptyDetail() const { return m_list->emptyDetail(); }
    bool emptyCanClear() const { return m_list->emptyCanClear(); }
    // Plain J and K move the selection only while neither the palette is shown nor the thread's composer edited.
    bool plainKeysMoveSelection() const;
    // Up to 12 contacts of contacts() other than the given one, in order, offered as forward targets.
    QList<ContactRow> forwardTargets(const QString& excludingId) const;

signals:
    void filterChanged();
    void viewModeChanged();
    void sortChanged();
    void searchChanged();
    void contactsChanged();
    void messageHitsChanged();
    void selectedIdChanged();
    void notesChanged();
    void confirmDraftChanged();
    void showCRMChanged();
    void channelFilterChanged();
    void accountFilterChanged();
    void scopeChanged();
    void showPaletteChanged();
    void showComposeChanged();
    void showWorkConsoleChanged();
    void workspaceNoticeChanged();
    void errorTextChanged();
    // syncHealthRows() or newestWebChannelMessageAt() changed.
    void syncVisibilityChanged();
    void webRetryChanged();
    // The fallback contacts of the palette arrived (the list was empty when it opened).
    void paletteContactsChanged();
    // A reload's rows were applied (also when nothing changed).
    void reloadCompleted();

public slots:
    // ---- Loading -------------------------------------------------------------------------------------------------

    // Refills contacts, message hits, sync visibility and the workspace notice, and repairs the selection. The
    // screen calls it when it is first shown. The thread is not read again unless the selected contact changes.
    void reload() { m_list->reload(); }
    // The screen came back after another area showed: the list, the open conversation and its notes are read again,
    // as other programs' writes meanwhile raised no revision. The selection, search and filters stay.
    void appeared();

    // ---- Inspector -----------------------------------------------------------------------------------------------

    // Adds a note (as typed) to the selected contact unless it is blank; reloads the notes.
    [[nodiscard]] Result<void> addNote(const QString& text);

    // ---- List pane and top bar -----------------------------------------------------------------------------------

    // Moves the selection by a signed number of rows of visible(), clamped to the list.
    void moveSelection(int step);
    // The row's mark-read hover action: the contact marked read (as the thread does), then a raised revision.
    void markReadFromList(const ContactRow& contact);
    // The row's archive hover action and context menu: unarchives in the Archived view, archives (clearing the
    // selection when it is this contact) otherwise.
    void toggleArchived(const ContactRow& contact);
    // The row's Mute / Unmute.
    void toggleMuted(const ContactRow& contact);
    // Opens a search hit: selects its contact, listed or not, then has the thread jump to the message.
    void openMessageHit(const MessageHit& hit);
    // "Clear filter" of the empty list.
    void clearActiveEmptyFilter() { m_list->clearActiveEmptyFilter(); }
    // The staleness banner's retry: starts the MCP server, queues a web pull and refreshes the sync visibility.
    void retryWebSync(const QString& channel);
    // Marks every conversation of the workspace read.
    void markAllRead();

    // ---- Approvals bar -------------------------------------------------------------------------------------------

    // Opens the send confirmation for a copy of the draft.
    void requestConfirm(const PendingDraft& draft);
    // The confirmation's send button: approveDraft() with the copy, then closes the confirmation.
    void confirmSend();
    // The confirmation's Cancel: closes it, changes nothing else.
    void cancelConfirm();
    // Delivers the draft now, only while it is still in the status it was shown with; an account missing from the
    // store fails the draft instead.
    void approveDraft(const PendingDraft& draft);
    // Rejects the draft, only while it is still in the status it was shown with.
    void discardDraft(const PendingDraft& draft);

    // ---- Palette and compose -------------------------------------------------------------------------------------

    // Hides the palette, clears the search, reloads and selects the contact (see requestSelection()).
    void openContactFromPalette(const QString& contactId);
    // Hides the palette and runs the action.
    void runPaletteAction(PaletteAction action);
    void closePalette();
    // Files the message as a pending draft to a new recipient on the account and opens that conversation. The compose
    // sheet that asked shows a failure and keeps what was typed, so it is only logged here.
    Result<void> composeNew(const Account& account, const QString& recipient, const QString& message);

private:
    // Who made the selection: the user, or the inbox falling back to its first row.
    enum class SelectedBy { user, inbox };
    // A contact to open once a list read started after the request has been applied: one that lists it, else the
    // list of every contact, else the contact's own row.
    struct SelectionRequest
    {
        QString contactId;
        // The list read running when the request came was started before it and may not list the contact yet.
        bool skipsRunningRead = false;
    };

    void select(const std::optional<QString>& contactId, SelectedBy by);
    void requestSelection(const QString& contactId);
    // Applies a pending request once a read newer than it has been applied; true when one is still pending.
    bool applySelectionRequest(bool readStartedBeforeRequest);
    void onSelect();
    void onRevisionChanged();
    void onNotification(const QString& name, const QVariant& object);
    void onReadDelivered();
    void onReadApplied(bool searched);
    // Whether the selected contact, which the list does not hold, stays open past the list's limit; its row is read
    // again.
    bool keepOpenPastTheList();
    void onContactsChanged();
    void loadNotes();
    void raiseRevision();
    // Tells the thread the selected contact, while it is listed, and the contacts to offer for forwarding.
    void handOverSelection();
    void setNotes(const QList<NoteRow>& notes);
    void setErrorText(const QString& text);
    void setWebRetry(const QString& channel, const WebRetry& retry);
    // Gives each busy retry its result once the MCP server is no longer starting.
    void settleWebRetries();
    // Logs a failed write under `where` and shows its message; ok() otherwise.
    template<class T> bool report(const Result<T>& result, const char* where)
    {
        if (!result.logIfFailed(where))
            setErrorText(result.error());
        return result.ok();
    }
    void setConfirmDraft(const std::optional<PendingDraft>& draft);
    void readPaletteFallback();
    // Looks for the palette's query among every contact its contacts stand for, when they stop at their limit.
    void searchPalette();
    // The store's first account with the slug.
    std::optional<Account> accountBySlug(const QString& slug) const;
    // Whether the draft is still in the status it was shown with, as the dispatcher publishes it now.
    bool draftStillShownAs(const PendingDraft& draft);

    LocalDB* m_db;
    EngineManager& m_engine;
    DraftDispatcher& m_dispatcher;
    AccountStore& m_store;
    Scheduler& m_scheduler;

    InboxList* m_list;
    ApprovalsBarModel* m_approvalsBar;
    CommandPaletteModel* m_palette;
    ComposeController* m_compose;
    ThreadPaneController* m_thread;

    std::optional<QString> m_selectedId;
    QList<NoteRow> m_notes;
    std::optional<PendingDraft> m_confirmDraft;
    bool m_showCRM = true;
    QHash<QString, WebRetry> m_webRetries;
    QString m_scope;
    bool m_showPalette = false;
    bool m_showCompose = false;
    bool m_showWorkConsole = false;
    QString m_errorText;
    QList<ContactRow> m_paletteFallback;

    // The scheduler task of a revision reload waiting for its interval, and when the last one was made.
    std::optional<quint64> m_revisionReload;
    std::optional<qint64> m_lastRevisionReloadAt;
    SelectedBy m_selectedBy = SelectedBy::inbox;
    // The list has been read once since the inbox first appeared: its first contact no longer counts as opened.
    bool m_firstReadApplied = false;
    // The selected contact has been marked read for the user (done when the thread opens it).
    bool m_selectionMarkedRead = false;
    // The row the selected contact was opened with when the list did not hold it.
    std::optional<ContactRow> m_selectedRow;
    // A selection to make once a newer read has been applied (it wins over the repair).
    std::optional<SelectionRequest> m_requestedSelection;
    // The read being applied was started before the selection request came.
    bool m_readStartedBeforeRequest = false;
    WorkerRead m_paletteRead { this };
    WorkerRead m_paletteSearch { this };
};
