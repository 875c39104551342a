#include "app/PavonetApp.h"

#include "AI/CLIChatService.h"
#include "AI/JexAI.h"
#include "AI/JexDraftService.h"
#include "AI/PavonetIntents.h"
#include "AI/TranslationService.h"
#include "app/AppData.h"
#include "app/AppDelegate.h"
#include "app/AutoStart.h"
#include "app/ContentView.h"
#include "app/DatabaseCheckWindow.h"
#include "app/MainWindow.h"
#include "app/NavItem.h"
#include "app/SpeechServices.h"
#include "app/SpeechVoiceSource.h"
#include "base/AppPaths.h"
#include "base/Scheduler.h"
#include "base/WorkerRead.h"
#include "browserqa/BrowserAddressMemory.h"
#include "calendar/CalendarStore.h"
#include "calendar/CallRecorder.h"
#include "calendar/MeetingAutoRecorder.h"
#include "calendar/StoreCalendarSource.h"
#include "db/LocalDB.h"
#include "db/LogProof.h"
#include "dev/browser/DevBrowserTab.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "dev/workspace/DevWorkspaceView.h"
#include "dev/workspace/WorkConsoleContext.h"
#include "engines/AccountStore.h"
#include "engines/ApprovalsStore.h"
#include "engines/ContactsBridge.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "engines/McpServerProcess.h"
#include "engines/Notifier.h"
#include "hub/JexHub.h"
#include "inbox/InboxController.h"
#include "inbox/InboxServices.h"
#include "inbox/InboxView.h"
#include "inbox/thread/MediaImageCache.h"
#include "inbox/thread/ThreadPaneController.h"
#include "menubar/MenuBarExtra.h"
#include "platform/FreedesktopNotifier.h"
#include "platform/LauncherBadgeSink.h"
#include "platform/PocketsphinxSpeechRecognizer.h"
#include "platform/ProcProcessTable.h"
#include "platform/QtClipboard.h"
#include "platform/SecretStore.h"
#include "platform/SystemAppearance.h"
#include "platform/UnavailableOnDeviceModel.h"
#include "platform/UnavailableTranslator.h"
#include "platform/VdirCalendarBackend.h"
#include "platform/VdirContactsBackend.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "speech/SpeechModelManager.h"
#include "system/ResourceMonitor.h"
#include "terminal/TerminalSessionStore.h"
#include "ui/AppFont.h"
#include "ui/AvatarCache.h"
#include "ui/ComingSoon.h"
#include "ui/QorvTheme.h"
#include "web/DesktopBrowserOpener.h"
#include "web/LoginWallView.h"
#include "web/SessionStore.h"
#include "web/SyncClient.h"
#include "web/WebSync.h"
#include "work/console/WorkConsoleConfig.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkModuleShell.h"
#include "work/lens/WorkLensController.h"
#include "work/lens/WorkLensSurface.h"
#include "work/ops/OpsHub.h"
#include "work/ops/QuickCapture.h"
#include "work/ops/QuickCapturePanel.h"
#include "work/sessions/WorkTerminalChat.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include <atomic>

namespace {
// How soon the user hears that the database file was deleted under the running application.
constexpr int databaseFileCheckMs = 2000;

template<class T, class Make> T* made(std::unique_ptr<T>& slot, Make make)
{
    if (!slot)
        slot = make();
    return slot.get();
}

template<class T> T* made(std::unique_ptr<T>& slot)
{
    return made(slot, [] { return std::make_unique<T>(); });
}
} // namespace

PavonetApp::PavonetApp(std::unique_ptr<SecretStore> secrets, QObject* parent)
    : QObject(parent)
    , m_secrets(std::move(secrets))
    , m_onDeviceModel(std::make_unique<UnavailableOnDeviceModel>())
    , m_translator(std::make_unique<UnavailableTranslator>())
    , m_ai(std::make_unique<JexAI>(m_onDeviceModel.get()))
    , m_translation(std::make_unique<TranslationService>())
    , m_drafts(std::make_unique<JexDraftService>(*m_ai))
    , m_avatars(std::make_unique<AvatarCache>())
    , m_images(std::make_unique<MediaImageCache>())
    , m_intents(std::make_unique<PavonetIntents>(*m_ai))
    , m_keychain(std::make_unique<Keychain>(*m_secrets))
    , m_processes(std::make_unique<ProcProcessTable>())
    , m_clipboard(std::make_unique<QtClipboard>())
    , m_delegate(std::make_unique<AppDelegate>())
{
    m_translation->setTranslator(m_translator.get());
}

PavonetApp::~PavonetApp()
{
    // Work that screens and stores abandoned still runs, some of it through what this object owns (the process
    // table): it ends before any of that goes. Transcriptions are cancelled first, so the wait is short.
    if (m_speech)
        m_speech->stopForQuit();
    waitForWorkers();
}

LocalDB* PavonetApp::database()
{
    return made(m_db, [] { return std::make_unique<LocalDB>(LocalDB::defaultPath()); });
}
AccountStore* PavonetApp::store()
{
    return made(m_store);
}
EngineManager* PavonetApp::engine()
{
    return made(m_engine, [this] {
        if (!m_badge)
            m_badge = std::make_unique<LauncherBadgeSink>();
        return std::make_unique<EngineManager>(*database(), *m_keychain, Scheduler::system(), store(), notifier(),
                                               contacts(), m_badge.get(), m_processes.get());
    });
}
DraftDispatcher* PavonetApp::dispatcher()
{
    return made(m_dispatcher, [this] { return std::make_unique<DraftDispatcher>(*database(), *engine()); });
}
Notifier* PavonetApp::notifier()
{
    return made(m_notifier, [this] {
        m_systemNotifier = std::make_unique<FreedesktopNotifier>();
        auto notifier = std::make_unique<Notifier>(m_systemNotifier.get(), Scheduler::system());
        connect(notifier.get(), &Notifier::raiseRequested, this, &PavonetApp::showMainWindow);
        return notifier;
    });
}
ContactsBridge* PavonetApp::contacts()
{
    return made(m_contacts, [] {
        return std::make_unique<ContactsBridge>(
            std::make_unique<VdirContactsBackend>(VdirContactsBackend::defaultFolder()));
    });
}
AppData* PavonetApp::data()
{
    return made(m_data);
}
CalendarStore* PavonetApp::calendar()
{
    return made(m_calendar, [this] {
        auto backend = std::make_unique<VdirCalendarBackend>(VdirCalendarBackend::defaultFolder());
        VdirCalendarBackend* vdir = backend.get();
        auto store = std::make_unique<CalendarStore>(std::move(backend), Scheduler::system());
        // The signed-in user's address marks their own attendance in invitations; a sign-in or sign-out during
        // the run reads the calendar again with the new address.
        SessionStore* session = this->session();
        const auto ownAddresses = [session] {
            const std::optional<QString>& email = session->email();
            return email ? QStringList { *email } : QStringList();
        };
        vdir->setOwnAddresses(ownAddresses());
        QObject::connect(session, &SessionStore::changed, store.get(),
                         [vdir, calendar = store.get(), ownAddresses, current = ownAddresses()]() mutable {
                             const QStringList addresses = ownAddresses();
                             if (addresses == current)
                                 return;
                             current = addresses;
                             vdir->setOwnAddresses(addresses);
                             calendar->refresh();
                         });
        return store;
    });
}
SessionStore* PavonetApp::session()
{
    return made(m_session, [this] {
        m_browser = std::make_unique<DesktopBrowserOpener>();
        return std::make_unique<SessionStore>(*m_keychain, m_browser.get());
    });
}
SyncClient* PavonetApp::sync()
{
    return made(m_sync);
}
WebSync* PavonetApp::webSync()
{
    return made(m_webSync);
}
ResourceMonitor* PavonetApp::resources()
{
    return made(m_resources, [this] { return std::make_unique<ResourceMonitor>(*m_processes, Scheduler::system()); });
}
CallRecorder* PavonetApp::calls()
{
    return made(m_calls, [this] {
        CallRecorder::Services services;
        services.assistant = [ai = m_ai.get()](const QString& instructions, const QString& prompt, QObject* context,
                                               std::function<void(Result<QString>)> done) {
            ai->respond(instructions, prompt, context, std::move(done));
        };
        return std::make_unique<CallRecorder>(std::move(services));
    });
}
MeetingAutoRecorder* PavonetApp::autoRecorder()
{
    return made(m_autoRecorder, [this] {
        auto recorder = std::make_unique<MeetingAutoRecorder>();
        notifier();
        recorder->setNotifier(m_systemNotifier.get());
        return recorder;
    });
}
SpeechServices* PavonetApp::speech()
{
    return made(m_speech);
}
QuickCapture* PavonetApp::quickCapture()
{
    return made(m_quickCapture, [this] { return std::make_unique<QuickCapture>(*speech()->hotKeys()); });
}
TerminalSessionStore* PavonetApp::terminalSessions()
{
    return made(m_terminalSessions);
}

WorkTerminalChat* PavonetApp::consoleChat(const WorkConsoleConfig& config)
{
    return made(m_consoleChats[WorkConsoleController::sessionOwner(config)], [this, &config] {
        LocalDB* db = database();
        return std::make_unique<WorkTerminalChat>(*db, db->path(), config.moduleKey(),
                                                  [ai = m_ai.get()](const QString& instructions, const QString& prompt,
                                                                    QObject* context, JexAI::AnswerDone done) {
                                                      return ai->respond(instructions, prompt, context,
                                                                         std::move(done));
                                                  });
    });
}

ApprovalsStore* PavonetApp::approvals()
{
    return made(m_approvals,
                [this] { return std::make_unique<ApprovalsStore>(*database(), notifier(), Scheduler::system()); });
}

InboxServices PavonetApp::inboxServices()
{
    return { *m_ai, *m_drafts, *m_translation, m_avatars.get(), m_images.get() };
}

MainWindowStores PavonetApp::mainWindowStores()
{
    return {
        store(), engine(), data(), calendar(), session(), sync(), webSync(), resources(), calls(), autoRecorder()
    };
}

MenuBarPanelStores PavonetApp::menuBarPanelStores()
{
    return { store(),        engine(),    dispatcher(), calendar(), resources(), calls(),
             autoRecorder(), approvals(), session(),    database(), m_ai.get(),  m_drafts.get() };
}

MenuBarLabelStores PavonetApp::menuBarLabelStores()
{
    return { calendar(), engine(), dispatcher(), resources(), calls(), autoRecorder(), approvals() };
}

ShellScreens PavonetApp::shellScreens()
{
    ShellScreens screens;
    screens.area = [this](NavItem area, QWidget* parent) -> QWidget* {
        if (area == NavItem::Inbox) {
            InboxView* inbox
                = InboxView::create(*database(), *engine(), *dispatcher(), *store(), inboxServices(), parent);
            inbox->controller()->thread()->setSpeech(speech()->models(), speech()->reader());
            inbox->setWorkConsoleFactory(
                [this](QWidget* host) { return devWorkspace(WorkConsoleContext::inbox(), host); });
            return inbox;
        }
        if (area == NavItem::Jex) {
            LocalDB* db = database();
            return new JexHub({ db, db->path(), engine(), dispatcher(), m_clipboard.get(),
                                [this](QWidget* host) { return devWorkspace(WorkConsoleContext::jex(), host); },
                                terminalSessions() },
                              parent);
        }
        if (area == NavItem::Ops) {
            LocalDB* db = database();
            return new OpsHub({ db, db->path(), engine(),
                                [this, db](WorkConsoleTab tab, QWidget* host) -> QWidget* {
                                    WorkConsoleConfig config = WorkConsoleConfig::ops(tab);
                                    const WorkConsoleKeep keep { terminalSessions(), consoleChat(config) };
                                    auto* controller = new WorkConsoleController(std::move(config), *db, db->path(),
                                                                                 Scheduler::system(), keep);
                                    return new WorkModuleShell(controller, host);
                                } },
                              parent);
        }
        if (area == NavItem::Cx || area == NavItem::Gtm) {
            LocalDB* db = database();
            const WorkLens lens = area == NavItem::Cx ? WorkLens::Cx : WorkLens::Gtm;
            return new WorkLensSurface(
                new WorkLensController(lens, *db, db->path(), engine(), dispatcher(), Scheduler::system()), parent);
        }
        if (area == NavItem::Dev)
            return devWorkspace(WorkConsoleContext::dev(), parent);
        return new ComingSoon(navItemTitle(area), navItemIcon(area), parent);
    };
    screens.settings = [this](const QString& section, QWidget* parent) -> QWidget* {
        SettingsView* settings = SettingsView::create(*database(), *store(), *engine(), *dispatcher(), *m_keychain,
                                                      *m_ai, { session(), webSync(), sync() }, parent);
        if (const std::optional<SettingsSection> first = settingsSectionFromRaw(section))
            settings->controller()->setSelectedSection(*first);
        // The voice and calendar cards' views of their stores live as long as the screen.
        settings->controller()->setVoice(
            new SpeechVoiceSource(*speech()->models(), *speech()->dictation(), settings->controller()));
        settings->controller()->setCalendar(new StoreCalendarSource(calendar(), settings->controller()));
        settings->controller()->setApprovals(approvals());
        // Each time the screen comes into view it reads the speech readiness and the preferred model afresh.
        settings->controller()->setSpeechReadinessRefresh(
            [models = speech()->models()] { models->refreshReadiness(); });
        return settings;
    };
    return screens;
}

QWidget* PavonetApp::devWorkspace(const WorkConsoleContext& context, QWidget* parent)
{
    LocalDB* db = database();
    // The session store makes the desktop's opener, which also shows project folders.
    session();
    DevWorkspaceDependencies dependencies { db,         db->path(),        engine(),
                                            store(),    webSync(),         m_browser.get(),
                                            m_ai.get(), m_clipboard.get(), m_processes.get() };
    dependencies.sessions = terminalSessions();
    dependencies.browserAddresses = made(m_browserAddresses);
    return new DevWorkspaceView(new DevWorkspaceController(context, dependencies), parent);
}

void PavonetApp::start()
{
    if (!m_db && QFileInfo::exists(LocalDB::defaultPath()))
        LocalDB::makePrivate(LocalDB::defaultPath());
    if (!m_db && LogProof::hasWork(LocalDB::defaultPath())) {
        checkDatabaseThenStart();
        return;
    }
    startWithDatabase();
}

void PavonetApp::checkDatabaseThenStart()
{
    const QString path = LocalDB::defaultPath();
    auto* window = new DatabaseCheckWindow;
    m_databaseCheckWindow = window;
    window->show();
    struct Progress
    {
        std::atomic<qint64> done { 0 };
        std::atomic<qint64> total { 0 };
    };
    auto progress = std::make_shared<Progress>();
    auto* poll = new QTimer(window);
    connect(poll, &QTimer::timeout, window,
            [window, progress] { window->setProgress(progress->done.load(), progress->total.load()); });
    poll->start(100);
    runOnWorker(
        this,
        [path, progress] {
            return LogProof::examine(path, [progress](qint64 done, qint64 total) {
                progress->total.store(total);
                progress->done.store(done);
                return true;
            });
        },
        [this, path, poll](const LogProof& proof) {
            poll->stop();
            if (proof.asks()) {
                if (m_databaseCheckWindow)
                    m_databaseCheckWindow->hide();
                askAboutChangesLeftBeside(proof);
            } else if (proof.heldElsewhere) {
                carryOut(proof, false);
            } else {
                // The connection that opens the file next takes this result, while the file and its log are unchanged.
                LogProof::remember(path, proof);
                if (m_databaseCheckWindow)
                    m_databaseCheckWindow->close();
                startWithDatabase();
            }
        });
}

void PavonetApp::askAboutChangesLeftBeside(const LogProof& proof)
{
    const bool checked = proof.outcome == LogProof::Outcome::NotShown;
    const bool partOfFile = !proof.aloneBroken.isEmpty();
    QString text = checked ? QStringLiteral("Pavonet stopped without closing last time, and changes saved beside the "
                                            "database then were not yet in the file. They cannot be shown to belong "
                                            "to the file as it is now: %1.")
                                 .arg(proof.reason)
                           : QStringLiteral("Pavonet stopped without closing last time, and changes saved beside the "
                                            "database then were not yet in the file. They could not be checked "
                                            "against it: %1.")
                                 .arg(proof.reason);
    if (partOfFile)
        text += QStringLiteral(" Without them the file is not whole (%1): they are part of it.").arg(proof.aloneBroken);
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Pavonet"), text, QMessageBox::NoButton);
    box->setInformativeText(
        partOfFile
            ? QStringLiteral("Apply them: the file as it is now is kept beside it, and put back if the result is "
                             "not whole. Kept aside, they stay beside the file, which opens broken.")
            : QStringLiteral("If you put a backup back, keep them aside: the backup opens as it is, and they "
                             "stay beside it. If you did not, apply them: the file as it is now is kept beside "
                             "it, and put back if the result is not whole."));
    QPushButton* apply = box->addButton(QStringLiteral("Apply Them"), QMessageBox::AcceptRole);
    QPushButton* keep = box->addButton(QStringLiteral("Keep Them Aside"), QMessageBox::RejectRole);
    box->setDefaultButton(proof.applyByDefault() ? apply : keep);
    box->setEscapeButton(keep);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("databaseQuestion"));
    m_databaseQuestion = box;
    connect(box, &QMessageBox::finished, this,
            [this, box, apply, proof] { carryOut(proof, box->clickedButton() == apply); });
    box->open();
}

void PavonetApp::carryOut(const LogProof& proof, bool apply)
{
    // What the user chose, or what must be kept, is done before anything opens the file; copies of a large file take
    // a while, shown by the window.
    const QString path = LocalDB::defaultPath();
    if (auto* window = qobject_cast<DatabaseCheckWindow*>(m_databaseCheckWindow.data())) {
        window->setStage(apply ? QStringLiteral("Applying the changes\u2026")
                               : QStringLiteral("Keeping the changes aside\u2026"),
                         QStringLiteral("The database file as it is now is kept beside it first."));
        window->show();
    }
    runOnWorker(
        this, [path, proof, apply] { return LogProof::carryOut(path, proof, apply); },
        [this](const LogProof::CarriedOut& done) {
            // Not carried out (no room for a copy of the file), the open tries again and says why it does not open.
            if (done.mayOpen)
                m_startNotice = done.notice;
            if (m_databaseCheckWindow)
                m_databaseCheckWindow->close();
            startWithDatabase();
        });
}

void PavonetApp::startWithDatabase()
{
    // What a killed run left behind: the assistant's private folders, converted audio of up to hundreds of MB.
    runOnWorker(
        this,
        [] {
            CLIChatService::removeStaleFolders();
            PocketsphinxSpeechRecognizer::removeStaleFolders();
        },
        [] {});
    // Scans whose shell never ran left the page's address, its query tokens among it; this run starts none before.
    DevBrowserTab::removeScanFiles(AppPaths::dataFolder());
    QApplication::setFont(AppFont::ui(13));
    m_appearance = std::make_unique<SystemAppearance>();
    connect(m_appearance.get(), &SystemAppearance::changed, this, &QorvTheme::setSystemAppearance);
    m_appearance->start();

    const bool trayAvailable = MenuBarExtra::isAvailable();
    QApplication::setQuitOnLastWindowClosed(
        AppDelegate::applicationShouldTerminateAfterLastWindowClosed(trayAvailable));
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate.get(), &AppDelegate::applicationWillTerminate);
    m_intents->start(QStringLiteral(PAVONET_APP_ID));

    const MainWindowStores stores = mainWindowStores();
    auto* content = new ContentView(
        stores.session, [stores](QWidget* parent) -> QWidget* { return new LoginWallView(stores.session, parent); },
        [stores, screens = shellScreens()](QWidget* parent) -> QWidget* {
            return new AppShell(stores, screens, parent);
        });
    m_mainWindow = std::make_unique<MainWindow>(content);
    connect(content, &ContentView::appeared, this, &PavonetApp::runStartupSequence);
    connect(m_mainWindow.get(), &MainWindow::quitRequested, qApp, &QCoreApplication::quit);

    m_quickCapturePanel = std::make_unique<QuickCapturePanel>(*quickCapture());
    m_menuBarExtra = std::make_unique<MenuBarExtra>(menuBarPanelStores(), menuBarLabelStores(), speech()->dictation());
    m_menuBarExtra->setQuickCapture([capture = quickCapture()] { capture->toggle(); });
    m_intents->setQuickCapture([capture = quickCapture()] { capture->toggle(); });
    connect(m_menuBarExtra.get(), &MenuBarExtra::openMainWindowRequested, this, &PavonetApp::showMainWindow);
    connect(m_menuBarExtra.get(), &MenuBarExtra::quitRequested, qApp, &QCoreApplication::quit);
    if (trayAvailable)
        m_menuBarExtra->show();
    else
        qInfo("PavonetApp.start: no system tray; closing the main window quits");

    m_mainWindow->show();
    m_delegate->applicationDidFinishLaunching(m_mainWindow.get());
    qInfo("PavonetApp.start: main window shown");
    // Without its database every screen stays empty: the user is told why, over the window; and what was set aside
    // to open it.
    const std::optional<QString>& error = database()->openError();
    QStringList told;
    if (error)
        told << *error;
    if (!m_startNotice.isEmpty())
        told << m_startNotice;
    if (const std::optional<QString>& notice = database()->openNotice())
        told << *notice;
    if (!told.isEmpty())
        showDatabaseError(told.join(QStringLiteral("\n\n")), error ? QMessageBox::Critical : QMessageBox::Information);
    // Every write fails once the file is gone; this tells the user before one is attempted.
    connect(&m_databaseFileCheck, &QTimer::timeout, this, &PavonetApp::checkDatabaseFile);
    m_databaseFileCheck.start(databaseFileCheckMs);
}

void PavonetApp::checkDatabaseFile()
{
    LocalDB* db = database();
    const std::optional<LocalDB::Gone> how = db->fileGoneHow();
    if (!how) {
        m_databaseFileGone = false;
        return;
    }
    const QString gone = db->fileGoneMessage();
    const QString kept = db->setAsideLogFiles().join(QStringLiteral(" and "));
    QString message;
    switch (*how) {
    case LocalDB::Gone::Moved:
        message = db->movedTo()
            ? QStringLiteral("Saving stopped: %1. Every change made before the move is in the moved file. Nothing is "
                             "saved from now on. Quit Pavonet and move the file back to %2 before you start it again; "
                             "without it, Pavonet starts with an empty database.")
                  .arg(gone, db->path())
            : QStringLiteral("Saving stopped: %1. Nothing is saved from now on. The changes made before the move go "
                             "into the moved file once no other program reads it; until then they stay beside %2. "
                             "Quit Pavonet and move the file back to %2 before you start it again; without it, "
                             "Pavonet starts with an empty database.")
                  .arg(gone, db->path());
        break;
    case LocalDB::Gone::Deleted:
        message = QStringLiteral("Saving stopped: %1. Nothing is saved from now on. The file and the changes not yet "
                                 "written into it were kept as %2. Quit Pavonet and put the file back before you start "
                                 "it again: it then reads them in. Without it, Pavonet starts with an empty database.")
                      .arg(gone, kept);
        break;
    case LocalDB::Gone::Replaced:
        message = QStringLiteral("Saving stopped: %1. Nothing is saved from now on. Changes not yet written into the "
                                 "file were kept as %2, with the file they were written for where it was not written "
                                 "over. When Pavonet starts again it opens the file now in place; if you put the "
                                 "replaced file back before that, it opens that one with those changes.")
                      .arg(gone, kept);
        break;
    case LocalDB::Gone::Changed:
        message = QStringLiteral("Saving stopped: %1. Nothing is saved from now on. Quit Pavonet: when it starts "
                                 "again, it checks the file against those changes and asks before it opens it.")
                      .arg(gone);
        break;
    }
    if (!m_databaseFileGone) {
        qWarning().noquote() << "PavonetApp.checkDatabaseFile:" << gone;
        showDatabaseError(message);
    } else if (m_databaseError && m_databaseError->text() != message) {
        // A moved file that got the rest of its changes since.
        m_databaseError->setText(message);
    }
    m_databaseFileGone = true;
}

void PavonetApp::showDatabaseError(const QString& message, QMessageBox::Icon icon)
{
    auto* box = new QMessageBox(icon, QStringLiteral("Pavonet"), message, QMessageBox::Close, m_mainWindow.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setObjectName(QStringLiteral("databaseError"));
    m_databaseError = box;
    box->open();
}

void PavonetApp::openUrl(const QString& url)
{
    session()->handleCallback(QUrl(url));
}

void PavonetApp::showMainWindow()
{
    if (m_mainWindow)
        m_mainWindow->bringForward();
}

void PavonetApp::runStartupSequence()
{
    // Runs again each time the window's content appears: every callee below is safe to repeat (no second MCP
    // server, timers replaced, an account whose engine runs is not started again).
    EngineManager* engine = this->engine();
    m_delegate->setEngine(engine);
    m_delegate->setCalls(calls());
    engine->startUnifiedMCP(McpServerProcess::configuredPort());
    dispatcher()->startDraftWatch();
    engine->startAIRequestWatch(*m_ai);
    resources()->start();
    LocalDB* db = database();
    data()->setLocal(LocalDataSource { db });
    calls()->setDb(db);
    calls()->setTranscriber(CallRecorder::speechTranscriber(speech()->models()));
    calls()->refresh();
    calendar()->bootstrap(db);
    autoRecorder()->attach(db, calendar(), calls());
    webSync()->setSession(session());
    webSync()->setDb(db);
    webSync()->setWorkspaces(db->fetchWorkspaceRows());
    webSync()->setSelectedWorkspaceId(db->activeWorkspaceId(true));
    // The directory is read at start and again after every sign-in, so a new session shows its workspaces at once,
    // and when a keyring that answers late brings the stored session back after the start's read found none.
    connect(session(), &SessionStore::sessionStored, webSync(), &WebSync::refresh, Qt::UniqueConnection);
    connect(session(), &SessionStore::sessionRestored, webSync(), &WebSync::refresh, Qt::UniqueConnection);
    webSync()->refresh();
    sync()->attach(session(), db);
    contacts()->load();
    notifier()->bootstrap();
    engine->refreshUnreadBadge();
    approvals()->attach(dispatcher(), calls());
    quickCapture()->attach(db);
    if (m_menuBarExtra)
        m_menuBarExtra->attachHotKey(*speech()->hotKeys());
    speech()->startDictation();
    m_drafts->setMemoryDB(db);
    // A stop by the user holds through the window's next appearance, until the user starts the account again.
    for (const Account& account : AutoStart::accountsToStart(store()->accounts())) {
        if (!engine->stoppedOnRequest(account.id))
            engine->start(account);
    }
}
