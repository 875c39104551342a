#include "settings/SettingsController.h"

#include "base/Scheduler.h"
#include "calendar/CalendarSource.h"
#include "db/ControlChatQueries.h"
#include "db/DraftQueries.h"
#include "db/LocalDB.h"
#include "db/SyncQueries.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"
#include "engines/AccountStore.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "engines/McpServerProcess.h"
#include "engines/Notifier.h"
#include "platform/VdirContactsBackend.h"
#include "settings/AddAccountController.h"
#include "settings/ApprovalsText.h"
#include "settings/VoiceSource.h"
#include "web/SessionStore.h"
#include "web/SyncClient.h"
#include "web/WebSync.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>

namespace {
const QString inboxCursorTable = QStringLiteral("sync:inbox");

struct SyncHealthRead
{
    QList<SyncHealthRow> rows;
    std::optional<SyncStateCursorRow> inboxCursor;
    std::optional<EngineInfoRow> engineInfo;
};

struct ControlChatRead
{
    QList<ApprovalControlChatRow> chats;
    QString selectedId;
    // The chosen chat itself, wherever it stands.
    std::optional<ApprovalControlChatRow> selected;

    bool operator==(const ControlChatRead&) const = default;
};

// A web pull that has run shows in any sync_health row with one of these statuses, whatever its source.
bool pullFinished(const QList<SyncHealthRow>& rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const SyncHealthRow& row) {
        return row.status == QLatin1String("ok") || row.status == QLatin1String("waiting_for_web")
            || row.status == QLatin1String("error");
    });
}

QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

SettingsController::SettingsController(LocalDB& db, AccountStore& store, EngineManager& engine,
                                       DraftDispatcher& dispatcher, Keychain& keychain, const JexAI& ai,
                                       QObject* parent)
    : QObject(parent)
    , m_db(&db)
    , m_store(store)
    , m_engine(engine)
    , m_dispatcher(dispatcher)
    , m_keychain(keychain)
    , m_ai(ai)
    , m_addAccount(new AddAccountController(store, this))
    , m_tick(new QTimer(this))
    , m_contactsFolder(VdirContactsBackend::defaultFolder())
{
    m_tick->setInterval(tickIntervalMs);
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, &SettingsController::tick);
    connect(m_addAccount, &AddAccountController::accountAdded, this, &SettingsController::completeWhatsApp);
    connect(m_addAccount, &AddAccountController::dismissRequested, this, &SettingsController::dismissAddSheet);
    connect(&m_dispatcher, &DraftDispatcher::pendingDraftsChanged, this, &SettingsController::approvalsChanged);
}

void SettingsController::setWebServices(SessionStore* session, WebSync* webSync, SyncClient* sync)
{
    m_session = session;
    m_webSync = webSync;
    m_sync = sync;
    if (m_session)
        connect(m_session, &SessionStore::changed, this, &SettingsController::webChanged);
    if (m_webSync) {
        connect(m_webSync, &WebSync::changed, this, &SettingsController::webChanged);
        connect(m_webSync, &WebSync::workspacesChanged, this, &SettingsController::webChanged);
        connect(m_webSync, &WebSync::selectedWorkspaceIdChanged, this, &SettingsController::webChanged);
    }
    if (m_sync)
        connect(m_sync, &SyncClient::changed, this, &SettingsController::webChanged);
    emit webChanged();
}

void SettingsController::setVoice(VoiceSource* voice)
{
    m_voice = voice;
    if (m_voice)
        connect(m_voice, &VoiceSource::changed, this, &SettingsController::voiceChanged);
    emit voiceChanged();
}

void SettingsController::setCalendar(CalendarSource* calendar)
{
    m_calendar = calendar;
    if (m_calendar)
        connect(m_calendar, &CalendarSource::changed, this, &SettingsController::calendarChanged);
    emit calendarChanged();
}

void SettingsController::setApprovals(ApprovalsStore* approvals)
{
    if (m_approvals)
        disconnect(m_approvals, nullptr, this, nullptr);
    m_approvals = approvals;
    if (m_approvals)
        connect(m_approvals, &ApprovalsStore::decisionsChanged, this, &SettingsController::approvalsChanged);
    emit approvalsChanged();
}

ApprovalsStore* SettingsController::approvals() const
{
    return m_approvals;
}

bool SettingsController::signedIn() const
{
    return m_session && m_session->token().has_value();
}

void SettingsController::setSelectedSection(SettingsSection section)
{
    if (section == m_selectedSection)
        return;
    m_selectedSection = section;
    emit selectedSectionChanged();
    // The voice card asks for the languages each time it comes into view.
    if (section == SettingsSection::AI && m_voice && m_tick->isActive())
        m_voice->refreshLanguages();
}

// ---- Sheets ----

void SettingsController::showPairing(const Account& account)
{
    setPairing(account);
}

void SettingsController::dismissAddSheet()
{
    setShowAdd(false);
}

void SettingsController::dismissConnectSheet()
{
    setConnectSheet(std::nullopt);
}

void SettingsController::dismissPairing()
{
    setPairing(std::nullopt);
}

void SettingsController::setShowAdd(bool shown)
{
    if (shown == m_showAdd)
        return;
    m_showAdd = shown;
    emit sheetsChanged();
}

void SettingsController::setConnectSheet(std::optional<ConnectSheetKind> kind)
{
    if (kind == m_connectSheet)
        return;
    m_connectSheet = kind;
    emit sheetsChanged();
}

void SettingsController::setPairing(const std::optional<Account>& account)
{
    if (account == m_pairing)
        return;
    m_pairing = account;
    emit sheetsChanged();
}

void SettingsController::runCardAction(const ChannelCard& card)
{
    switch (card.action) {
    case ChannelCardAction::AddWhatsApp:
        m_addAccount->setName(QString());
        setShowAdd(true);
        return;
    case ChannelCardAction::DirectConnect:
        directConnect(card.directName, card.channel);
        return;
    case ChannelCardAction::AddEmail:
        setConnectSheet(ConnectSheetKind::Email);
        return;
    case ChannelCardAction::AddTelegram:
        setConnectSheet(ConnectSheetKind::Telegram);
        return;
    case ChannelCardAction::AddDiscord:
        setConnectSheet(ConnectSheetKind::Discord);
        return;
    case ChannelCardAction::AddSlack:
        setConnectSheet(ConnectSheetKind::Slack);
        return;
    case ChannelCardAction::AddTwilio:
        setConnectSheet(ConnectSheetKind::Twilio);
        return;
    }
}

void SettingsController::completeWhatsApp(const Account& account)
{
    // The add-account sheet has added the account and emptied the name; the engine must run before the pairing
    // sheet can show its code.
    m_engine.start(account);
    setPairing(account);
}

Account SettingsController::directConnect(const QString& name, Channel channel)
{
    const Account account = m_store.add(name, channel);
    m_engine.start(account);
    return account;
}

void SettingsController::storeSecret(const Account& account, const QString& secret, const QString& what,
                                     std::function<void(Result<void>)> finished)
{
    const quint64 attempt = ++m_connectAttempts;
    // A keyring whose unlock prompt nobody sees would leave the sheet on "Connecting…" for good.
    const quint64 wait = m_engine.scheduler().schedule(Keychain::answerWaitMs, this, [this, attempt, what, finished] {
        if (!m_pendingConnects.contains(attempt))
            return;
        qWarning("SettingsController.connect: the keyring did not answer within %lld s for %s",
                 Keychain::answerWaitMs / 1000, qUtf8Printable(m_pendingConnects.value(attempt).account.slug));
        abandonConnect(attempt);
        if (finished)
            finished(Failure {
                Keychain::silentText(QStringLiteral("Saving the %1").arg(what), QStringLiteral("connect again")) });
    });
    m_pendingConnects.insert(attempt, PendingConnect { account, wait });
    // A locked keyring waits for the user to unlock it: the store runs on the secrets worker, never here.
    m_keychain.set(secret, account.slug, this, [this, account, attempt, what, finished](bool stored) {
        // Given up meanwhile (the sheet was cancelled or said that the keyring kept silent): nothing starts.
        if (!m_pendingConnects.contains(attempt))
            return;
        m_engine.scheduler().cancel(m_pendingConnects.take(attempt).wait);
        if (stored) {
            // The engine reads the secret back (and the e-mail address from the account) when it starts.
            m_engine.start(account);
            if (finished)
                finished({});
            return;
        }
        // The engine would start without its secret and the sheet would claim success: take the account back.
        m_store.remove(account);
        qWarning("SettingsController.connect: storing the secret of %s failed", qUtf8Printable(account.slug));
        if (finished)
            finished(Failure { QStringLiteral("Saving the %1 failed: the secret service did not store it. Check that "
                                              "it is running and unlocked, then connect again.")
                                   .arg(what) });
    });
}

void SettingsController::cancelConnect()
{
    const QList<quint64> attempts = m_pendingConnects.keys();
    for (const quint64 attempt : attempts)
        abandonConnect(attempt);
}

void SettingsController::abandonConnect(quint64 attempt)
{
    const PendingConnect pending = m_pendingConnects.take(attempt);
    const Account& account = pending.account;
    m_engine.scheduler().cancel(pending.wait);
    m_store.remove(account);
    // Queued behind the store the keyring has not answered: a secret it stores late does not stay behind.
    m_keychain.remove(account.slug, this);
}

void SettingsController::connectAccount(ConnectSheetKind kind, const QStringList& values,
                                        std::function<void(Result<void>)> finished)
{
    Account account;
    QString secret;
    QString what;
    switch (kind) {
    case ConnectSheetKind::Email:
        account = m_store.add(values.value(0), Channel::Email);
        account.email = values.value(0);
        m_store.update(account);
        secret = values.value(1);
        what = QStringLiteral("app password");
        break;
    case ConnectSheetKind::Telegram:
    case ConnectSheetKind::Discord: {
        const bool telegram = kind == ConnectSheetKind::Telegram;
        account = m_store.add(telegram ? QStringLiteral("Telegram bot") : QStringLiteral("Discord bot"),
                              telegram ? Channel::Telegram : Channel::Discord);
        secret = values.value(0);
        what = QStringLiteral("bot token");
        break;
    }
    case ConnectSheetKind::Slack:
        account = m_store.add(QStringLiteral("Slack"), Channel::Slack);
        secret
            = compactJson({ { QStringLiteral("app"), values.value(0) }, { QStringLiteral("bot"), values.value(1) } });
        what = QStringLiteral("Slack tokens");
        break;
    case ConnectSheetKind::Twilio:
        account = m_store.add(QStringLiteral("SMS ") + values.value(2), Channel::Sms);
        secret = compactJson({ { QStringLiteral("sid"), values.value(0) },
                               { QStringLiteral("auth"), values.value(1) },
                               { QStringLiteral("from"), values.value(2) } });
        what = QStringLiteral("Twilio credentials");
        break;
    }
    storeSecret(account, secret, what, std::move(finished));
}

// ---- Account rows ----

void SettingsController::runAccountAction(const Account& account, AccountAction action)
{
    switch (action) {
    case AccountAction::Start:
    case AccountAction::Connect:
    case AccountAction::ConnectLogIn:
        m_engine.start(account);
        return;
    case AccountAction::Stop:
        m_engine.stop(account);
        return;
    case AccountAction::Pause: {
        m_engine.stop(account);
        Account paused = account;
        paused.paused = true;
        m_store.update(paused);
        return;
    }
    case AccountAction::Resume: {
        Account resumed = account;
        resumed.paused = false;
        m_store.update(resumed);
        m_engine.start(account);
        return;
    }
    case AccountAction::RePair:
        m_engine.resetAuth(account);
        m_engine.start(account);
        setPairing(account);
        return;
    case AccountAction::ReLogin:
        m_engine.resetAuth(account);
        m_engine.start(account);
        return;
    case AccountAction::SyncNow:
        // A closed pipe is logged by the manager; the row shows nothing of it.
        m_engine.writeCommand(account, QJsonObject { { QStringLiteral("cmd"), QStringLiteral("sync") } });
        return;
    case AccountAction::Remove:
        removeAccount(account, ChannelCardModel::card(channelOf(account)).rowKind);
        return;
    }
}

void SettingsController::removeAccount(const Account& account, AccountRowKind kind)
{
    if (kind == AccountRowKind::WhatsApp || kind == AccountRowKind::BrowserSession) {
        // The saved session is named by the slug; left behind, a later account with the same slug would be
        // linked to the removed account's identity. Resetting stops the engine and removes only that folder.
        m_engine.resetAuth(account);
    } else {
        m_engine.stop(account);
        m_keychain.remove(account.slug, this);
    }
    m_store.remove(account);
}

// ---- Refresh ----

void SettingsController::appeared()
{
    if (m_speechReadinessRefresh)
        m_speechReadinessRefresh();
    refreshSyncHealth();
    refreshApprovalControlChat(false);
    if (m_selectedSection == SettingsSection::AI && m_voice)
        m_voice->refreshLanguages();
    m_tick->start();
}

void SettingsController::disappeared()
{
    m_tick->stop();
}

bool SettingsController::ticking() const
{
    return m_tick->isActive();
}

void SettingsController::tick()
{
    refreshSyncHealth();
    refreshApprovalControlChat(true);
}

template<class Read, class Apply> void SettingsController::readInBackground(WorkerRead& slot, Read read, Apply apply)
{
    readOnWorker(slot, m_db->path(), std::move(read), [this, apply](const auto& result) {
        apply(result);
        emit refreshed();
    });
}

void SettingsController::refreshSyncHealth()
{
    readInBackground(
        m_syncHealthRead,
        [](LocalDB& db) {
            return SyncHealthRead { WorkQueries(db).fetchSyncHealthRows(),
                                    SyncQueries(db).fetchSyncStateCursor(inboxCursorTable),
                                    SyncQueries(db).fetchEngineInfo() };
        },
        [this](const SyncHealthRead& read) {
            if (pullFinished(read.rows))
                setQueuedPullSyncId(std::nullopt);
            // A tick that finds what the last one found changes nothing on screen.
            if (read.rows == m_syncHealthRows && read.inboxCursor == m_inboxCursor && read.engineInfo == m_engineInfo)
                return;
            m_syncHealthRows = read.rows;
            m_inboxCursor = read.inboxCursor;
            m_engineInfo = read.engineInfo;
            emit syncHealthChanged();
        });
}

void SettingsController::refreshApprovals()
{
    m_dispatcher.refreshDrafts();
    if (m_approvals)
        m_approvals->refresh();
}

void SettingsController::refreshApprovalControlChat(bool preserveSearch)
{
    if (!preserveSearch)
        setApprovalControlChatSearch(QString());
    readInBackground(
        m_controlChatRead,
        [](LocalDB& db) {
            ControlChatRead read;
            read.chats = ControlChatQueries(db).fetchApprovalControlChats(controlChatLimit);
            read.selectedId = ControlChatQueries(db).approvalsControlChatId();
            // A keyed read: the chosen chat may be older than the chats listed.
            read.selected = ControlChatQueries(db).fetchApprovalControlChat(read.selectedId);
            return read;
        },
        [this](const ControlChatRead& read) {
            const bool listChanged = read.chats != m_approvalControlChats;
            if (!listChanged && read.selectedId == m_selectedApprovalControlChatId
                && read.selected == m_selectedApprovalControlChat)
                return;
            m_approvalControlChats = read.chats;
            m_selectedApprovalControlChatId = read.selectedId;
            m_selectedApprovalControlChat = read.selected;
            emit controlChatChanged();
            if (listChanged)
                searchControlChats();
        });
}

void SettingsController::setApprovalControlChatSearch(const QString& search)
{
    if (search == m_approvalControlChatSearch)
        return;
    m_approvalControlChatSearch = search;
    emit controlChatSearchChanged();
    searchControlChats();
}

void SettingsController::searchControlChats()
{
    // The chats listed hold every one unless they stopped at their limit: then the search looks through all of them,
    // on a worker, and the listed ones that match are offered meanwhile.
    const QString query = m_approvalControlChatSearch.trimmed().toLower();
    if (query.isEmpty() || m_approvalControlChats.size() < controlChatLimit) {
        m_controlChatSearchRead.drop();
        return;
    }
    readInBackground(
        m_controlChatSearchRead,
        [query](LocalDB& db) {
            return ControlChatQueries(db).fetchApprovalControlChats(
                controlChatLimit, [&query](const ApprovalControlChatRow& chat) {
                    return ApprovalsText::controlChatMatches(chat, query);
                });
        },
        [this, query](const QList<ApprovalControlChatRow>& found) {
            if (query == m_foundControlChatsQuery && found == m_foundControlChats)
                return;
            m_foundControlChatsQuery = query;
            m_foundControlChats = found;
            emit controlChatChanged();
        });
}

QList<ApprovalControlChatRow> SettingsController::offeredControlChats() const
{
    const QString query = m_approvalControlChatSearch.trimmed().toLower();
    QList<ApprovalControlChatRow> offered = !query.isEmpty() && query == m_foundControlChatsQuery
        ? m_foundControlChats
        : ApprovalsText::filterControlChats(m_approvalControlChats, query);
    // The chosen chat is offered where it stands, after the newer ones, when the search keeps it: the picker shows
    // the choice.
    if (const std::optional<ApprovalControlChatRow> chosen = selectedApprovalControlChat(); chosen
        && (query.isEmpty() || ApprovalsText::controlChatMatches(*chosen, query))
        && !ApprovalsText::selectedChat(offered, chosen->id))
        offered << *chosen;
    return offered;
}

std::optional<ApprovalControlChatRow> SettingsController::selectedApprovalControlChat() const
{
    if (m_selectedApprovalControlChat && m_selectedApprovalControlChat->id == m_selectedApprovalControlChatId)
        return m_selectedApprovalControlChat;
    // Chosen a moment ago: its read-back has not come yet.
    if (const auto listed = ApprovalsText::selectedChat(m_approvalControlChats, m_selectedApprovalControlChatId))
        return listed;
    return ApprovalsText::selectedChat(m_foundControlChats, m_selectedApprovalControlChatId);
}

void SettingsController::setQueuedPullSyncId(const std::optional<QString>& id)
{
    if (id == m_queuedPullSyncId)
        return;
    m_queuedPullSyncId = id;
    emit queuedPullSyncIdChanged();
}

// ---- Web workspace ----

void SettingsController::signIn()
{
    if (m_session)
        m_session->startSignIn();
}

void SettingsController::signOut()
{
    if (m_session)
        m_session->signOut();
}

void SettingsController::refreshDirectory()
{
    if (m_webSync)
        m_webSync->refresh();
}

void SettingsController::selectWorkspace(const QString& workspaceId)
{
    if (!m_webSync)
        return;
    m_webSync->selectWorkspace(workspaceId);
    refreshSyncHealth();
    m_engine.bumpInboxRevision();
    m_engine.refreshUnreadBadge();
}

// ---- Sync ----

void SettingsController::syncToWeb()
{
    if (m_sync && signedIn())
        m_sync->syncNow();
}

void SettingsController::queueWebPull()
{
    m_engine.startUnifiedMCP(McpServerProcess::configuredPort());
    const Result<QString> queued = m_db->press(QStringLiteral("Asking for a web sync"),
                                               [&] { return DraftQueries(*m_db).queueWebPullSync(webPullSource); });
    // A refused insert is shown where the queued notice would be, never hidden behind it.
    setQueuedPullSyncId(queued.ok() ? queued.value()
                                    : QStringLiteral("Queueing the web pull failed: ") + queued.error());
    refreshSyncHealth();
}

// ---- Approvals ----

void SettingsController::chooseControlChat(const QString& chatId)
{
    const Result<void> stored = m_db->press(QStringLiteral("Choosing the approvals chat"), [&] {
        return ControlChatQueries(*m_db).setApprovalsControlChatId(chatId);
    });
    const QString error = stored.ok() ? QString() : QStringLiteral("Saving the control chat failed: ") + stored.error();
    if (error != m_controlChatError) {
        m_controlChatError = error;
        emit controlChatChanged();
    }
    if (stored.ok() && chatId != m_selectedApprovalControlChatId) {
        m_selectedApprovalControlChatId = chatId;
        emit controlChatChanged();
    }
    // The read-back shows what the database holds, whatever the write did.
    refreshApprovalControlChat(true);
}

// ---- MCP ----

void SettingsController::startOrRestartMcp()
{
    if (!m_engine.mcpRunning()) {
        m_engine.startUnifiedMCP(McpServerProcess::configuredPort());
        return;
    }
    m_engine.stopUnifiedMCP();
    // A stop leaves the port as it was, so the server comes back where it ran.
    m_engine.startUnifiedMCP(m_engine.mcpPort());
}

QString SettingsController::mcpCommand() const
{
    return QStringLiteral("claude mcp add -t http qorv ") + m_engine.mcpURL();
}

void SettingsController::noteMcpCommandCopied()
{
    if (!m_mcpCopied) {
        m_mcpCopied = true;
        emit mcpCopiedChanged();
    }
    QTimer::singleShot(mcpCopiedMs, this, [this] {
        if (!m_mcpCopied)
            return;
        m_mcpCopied = false;
        emit mcpCopiedChanged();
    });
}

// ---- Local access ----

void SettingsController::probeLocalApp(LocalAccessProbe::App app)
{
    runOnWorker(
        this, [app, folder = m_contactsFolder] { return LocalAccessProbe::probe(app, folder); },
        [this, app](const LocalAccessProbe::Outcome& outcome) {
            m_localAccess.insert(app, outcome);
            emit localAccessChanged();
        });
}

std::optional<LocalAccessProbe::Outcome> SettingsController::localAccess(LocalAccessProbe::App app) const
{
    const auto found = m_localAccess.constFind(app);
    if (found == m_localAccess.cend())
        return std::nullopt;
    return *found;
}

bool SettingsController::notifyOnNewMessage() const
{
    // The notifier reads the same key the same way, so the switch and the notifications agree.
    return Notifier::enabled();
}

void SettingsController::setNotifyOnNewMessage(bool on)
{
    const bool changed = on != notifyOnNewMessage();
    QSettings().setValue(Notifier::notifyOnNewMessageKey, on);
    if (changed)
        emit notifyOnNewMessageChanged();
}
