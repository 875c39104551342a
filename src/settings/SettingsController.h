#pragma once

#include "base/Channel.h"
#include "base/Result.h"
#include "base/WorkerRead.h"
#include "db/ControlChatRows.h"
#include "db/SyncRows.h"
#include "db/WorkRows.h"
#include "engines/Account.h"
#include "settings/AccountRowModel.h"
#include "settings/ConnectSheetController.h"
#include "settings/LocalAccessProbe.h"
#include "settings/SettingsSection.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AccountStore;
class AddAccountController;
class ApprovalsStore;
class CalendarSource;
class DraftDispatcher;
class EngineManager;
class JexAI;
class LocalDB;
class Keychain;
class QTimer;
class SessionStore;
class SyncClient;
class VoiceSource;
class WebSync;

// The Settings screen's state and actions, made anew each time the screen is shown: the selected section, which
// sheet is shown, the completions that add an account, store its secret and start its engine, the account rows'
// actions, and the database-backed lists that refresh when the screen appears and every 5 s while it is shown. The
// refresh reads run on a worker over a connection of their own. GUI thread.
class SettingsController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int tickIntervalMs = 5000;
    static constexpr int controlChatLimit = 500;
    static constexpr int mcpCopiedMs = 1500;
    static inline const QString webPullSource = QStringLiteral("settings");

    // `db` is the application's connection; it, the stores and the assistant outlive the controller.
    SettingsController(LocalDB& db, AccountStore& store, EngineManager& engine, DraftDispatcher& dispatcher,
                       Keychain& keychain, const JexAI& ai, QObject* parent = nullptr);

    AccountStore& store() const { return m_store; }
    EngineManager& engine() const { return m_engine; }
    DraftDispatcher& dispatcher() const { return m_dispatcher; }
    // The assistant whose back-ends the AI section shows.
    const JexAI& assistant() const { return m_ai; }

    // The web session, the workspace directory and the upload, handed over by the composition root; the account,
    // workspace and sync cards show them. None is owned here; without them those cards show the signed-out state.
    void setWebServices(SessionStore* session, WebSync* webSync, SyncClient* sync);
    SessionStore* session() const { return m_session; }
    WebSync* webSync() const { return m_webSync; }
    SyncClient* syncClient() const { return m_sync; }
    bool signedIn() const;
    // The speech services and the calendar store as the voice and calendar cards see them; not owned.
    void setVoice(VoiceSource* voice);
    VoiceSource* voice() const { return m_voice; }
    void setCalendar(CalendarSource* calendar);
    CalendarSource* calendar() const { return m_calendar; }
    // The approval queue shows the dispatcher's waiting drafts and this store's agent decisions, both kept
    // current by their own watches; not owned. Without it the queue lists drafts only.
    void setApprovals(ApprovalsStore* approvals);
    ApprovalsStore* approvals() const;

    // ---- Sections ----
    SettingsSection selectedSection() const { return m_selectedSection; }
    void setSelectedSection(SettingsSection section);

    // ---- Sheets ----
    // The add-account sheet (WhatsApp): its name survives Cancel until the card's button empties it.
    AddAccountController* addAccount() const { return m_addAccount; }
    bool showAdd() const { return m_showAdd; }
    std::optional<ConnectSheetKind> connectSheet() const { return m_connectSheet; }
    // The account whose pairing sheet is shown.
    const std::optional<Account>& pairing() const { return m_pairing; }
    // "Scan QR": the pairing sheet for an engine that already waits with a code.
    void showPairing(const Account& account);
    // A sheet closed by its own buttons or by the window.
    void dismissAddSheet();
    void dismissConnectSheet();
    void dismissPairing();

    // A channel card's add button: raises its sheet or adds and starts the account at once.
    void runCardAction(const ChannelCard& card);
    // The credential sheets' completion: add the account, store its secret under its slug, start its engine. The
    // secret store answers on a worker, then `finished` is called (while this controller lives). A secret that
    // cannot be stored takes the account back out and fails, so the sheet stays open with the message; so does a
    // keyring that has not answered after Keychain::answerWaitMs, whose late answer then starts nothing.
    void connectAccount(ConnectSheetKind kind, const QStringList& values,
                        std::function<void(Result<void>)> finished = {});
    // A credential sheet closed while its secret is being stored: the account goes again, the secret too once the
    // keyring gets to it, and `finished` is not called.
    void cancelConnect();

    // ---- Account rows ----
    void runAccountAction(const Account& account, AccountAction action);

    // ---- Refresh ----
    // Brings the speech models' readiness up to date when the screen comes into view, before the database reads;
    // the composition root hands it over once the speech store exists.
    void setSpeechReadinessRefresh(std::function<void()> refresh) { m_speechReadinessRefresh = std::move(refresh); }
    // The screen came into view: one refresh (emptying the control-chat search), then a tick every 5 s.
    void appeared();
    // The screen left the window: the tick stops.
    void disappeared();
    bool ticking() const;
    void refreshSyncHealth();
    // The queue's Refresh: the draft watch and the approvals store read again at once.
    void refreshApprovals();
    void refreshApprovalControlChat(bool preserveSearch);

    const QList<SyncHealthRow>& syncHealthRows() const { return m_syncHealthRows; }
    const std::optional<SyncStateCursorRow>& inboxCursor() const { return m_inboxCursor; }
    const std::optional<EngineInfoRow>& engineInfo() const { return m_engineInfo; }
    // The newest 500 chats.
    const QList<ApprovalControlChatRow>& approvalControlChats() const { return m_approvalControlChats; }
    QString selectedApprovalControlChatId() const { return m_selectedApprovalControlChatId; }
    // The chosen chat, also when it is older than the chats listed; none while none is chosen or it is gone.
    std::optional<ApprovalControlChatRow> selectedApprovalControlChat() const;
    QString approvalControlChatSearch() const { return m_approvalControlChatSearch; }
    // A search looks through every chat when the list stops at its limit, on a worker (controlChatChanged follows).
    void setApprovalControlChatSearch(const QString& search);
    // What the picker offers for the search: the chats that match, newest first, at most 500 (those found among all
    // once their read came back, else those listed), and the chosen chat when the search keeps it.
    QList<ApprovalControlChatRow> offeredControlChats() const;
    // Set by the sync card once it queued a web pull; cleared by the first refresh that sees a finished pull.
    const std::optional<QString>& queuedPullSyncId() const { return m_queuedPullSyncId; }
    void setQueuedPullSyncId(const std::optional<QString>& id);

    // ---- Web workspace ----
    void signIn();
    void signOut();
    // A directory refresh; a second one while the first waits is the directory's to handle.
    void refreshDirectory();
    // The database decides which workspace is active; then the screen, the inbox and the badge follow it.
    void selectWorkspace(const QString& workspaceId);

    // ---- Sync ----
    // The upload of local conversations; only with a session.
    void syncToWeb();
    // Makes sure the MCP server runs, queues a web pull for it and reads the health rows again.
    void queueWebPull();

    // ---- Approvals ----
    // Stores the chosen chat (empty: none) and reads the setting back, keeping the search.
    void chooseControlChat(const QString& chatId);
    // Why the last choice could not be stored; empty once one was.
    QString controlChatError() const { return m_controlChatError; }

    // ---- MCP ----
    // Starts the MCP server on the default port, or restarts a running one on the port it uses.
    void startOrRestartMcp();
    // The command that registers the server with an external agent, for the current port.
    QString mcpCommand() const;
    bool mcpCopied() const { return m_mcpCopied; }
    // The view has put the command on the clipboard: "Copied" shows for a moment, each copy timing its own reset.
    void noteMcpCommandCopied();

    // ---- Local access ----
    void setContactsFolder(const QString& folder) { m_contactsFolder = folder; }
    // Checks one row on a worker; the outcome replaces the row's last one. Nothing is stored beyond the screen.
    void probeLocalApp(LocalAccessProbe::App app);
    std::optional<LocalAccessProbe::Outcome> localAccess(LocalAccessProbe::App app) const;

    // The preference "notifyOnNewMessage", on while absent.
    bool notifyOnNewMessage() const;
    void setNotifyOnNewMessage(bool on);

signals:
    void selectedSectionChanged();
    void sheetsChanged();
    // Each emitted only when a refresh found something different.
    void syncHealthChanged();
    // The dispatcher's waiting drafts or the approvals store's decisions changed.
    void approvalsChanged();
    void controlChatChanged();
    // The picker filters in place: a rebuild would take the focus from the search field at each keystroke.
    void controlChatSearchChanged();
    void queuedPullSyncIdChanged();
    void notifyOnNewMessageChanged();
    // The session, the directory or the upload status changed.
    void webChanged();
    // The speech services or the calendar store changed what their cards show.
    void voiceChanged();
    void calendarChanged();
    void mcpCopiedChanged();
    void localAccessChanged();
    // A refresh operation's read has been applied, whether or not it changed anything.
    void refreshed();

private:
    void setShowAdd(bool shown);
    void setConnectSheet(std::optional<ConnectSheetKind> kind);
    void setPairing(const std::optional<Account>& account);
    void completeWhatsApp(const Account& account);
    Account directConnect(const QString& name, Channel channel);
    void storeSecret(const Account& account, const QString& secret, const QString& what,
                     std::function<void(Result<void>)> finished);
    void removeAccount(const Account& account, AccountRowKind kind);
    // Takes back the account of a connect whose secret the keyring has not stored yet.
    void abandonConnect(quint64 attempt);
    void tick();
    template<class Read, class Apply> void readInBackground(WorkerRead& slot, Read read, Apply apply);
    void searchControlChats();

    LocalDB* m_db;
    AccountStore& m_store;
    EngineManager& m_engine;
    DraftDispatcher& m_dispatcher;
    Keychain& m_keychain;
    const JexAI& m_ai;
    AddAccountController* m_addAccount;
    QTimer* m_tick;
    std::function<void()> m_speechReadinessRefresh;
    // The application's stores, which outlive every screen.
    SessionStore* m_session = nullptr;
    WebSync* m_webSync = nullptr;
    SyncClient* m_sync = nullptr;
    VoiceSource* m_voice = nullptr;
    CalendarSource* m_calendar = nullptr;
    QPointer<ApprovalsStore> m_approvals;

    SettingsSection m_selectedSection = SettingsSection::Account;
    bool m_showAdd = false;
    std::optional<ConnectSheetKind> m_connectSheet;
    // The connects whose secret the keyring has yet to store, by number: the account and the wait for the keyring.
    struct PendingConnect
    {
        Account account;
        quint64 wait = 0;
    };
    QHash<quint64, PendingConnect> m_pendingConnects;
    quint64 m_connectAttempts = 0;
    std::optional<Account> m_pairing;

    QList<SyncHealthRow> m_syncHealthRows;
    std::optional<SyncStateCursorRow> m_inboxCursor;
    std::optional<EngineInfoRow> m_engineInfo;
    QList<ApprovalControlChatRow> m_approvalControlChats;
    QString m_selectedApprovalControlChatId;
    std::optional<ApprovalControlChatRow> m_selectedApprovalControlChat;
    // The chats a search found among all, and the search (trimmed, lower-cased) they were found for.
    QString m_foundControlChatsQuery;
    QList<ApprovalControlChatRow> m_foundControlChats;
    QString m_approvalControlChatSearch;
    std::optional<QString> m_queuedPullSyncId;
    QString m_controlChatError;
    bool m_mcpCopied = false;
    QString m_contactsFolder;
    QHash<LocalAccessProbe::App, LocalAccessProbe::Outcome> m_localAccess;

    // A read overtaken by a newer one of the same kind is dropped.
    WorkerRead m_syncHealthRead { this };
    WorkerRead m_controlChatRead { this };
    WorkerRead m_controlChatSearchRead { this };
};
