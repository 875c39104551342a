#pragma once

#include "app/AppShell.h"
#include "app/StoreSets.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>

class AccountStore;
class AppData;
class AvatarCache;
struct InboxServices;
class AppDelegate;
class ApprovalsStore;
class BadgeSink;
class BrowserAddressMemory;
class BrowserOpener;
class CalendarStore;
class CallRecorder;
class Clipboard;
class ContactsBridge;
class DraftDispatcher;
class EngineManager;
class JexAI;
class JexDraftService;
class Keychain;
class LocalDB;
class LogProof;
class MainWindow;
class MediaImageCache;
class MeetingAutoRecorder;
class MenuBarExtra;
class Notifier;
class ProcessTable;
class ResourceMonitor;
class OnDeviceModel;
class PavonetIntents;
class QuickCapture;
class QuickCapturePanel;
class SecretStore;
class Translator;
class TranslationService;
class SessionStore;
class SpeechServices;
class SyncClient;
class SystemAppearance;
class SystemNotifier;
class TerminalSessionStore;
class WebSync;
struct WorkConsoleConfig;
struct WorkConsoleContext;
class WorkTerminalChat;

// The composition root. It owns the twelve long-lived stores for the whole run (each made the first time it is
// asked for, never replaced), the delegate, the main window and the tray, and hands each view tree only the stores
// of its own set.
class PavonetApp final : public QObject
{
    Q_OBJECT

public:
    explicit PavonetApp(std::unique_ptr<SecretStore> secrets, QObject* parent = nullptr);
    ~PavonetApp() override;

    // The application's one connection to the local database, for the whole run.
    LocalDB* database();
    AccountStore* store();
    EngineManager* engine();
    // Delivers the approved drafts through the engine manager and publishes those that need attention.
    DraftDispatcher* dispatcher();
    AppData* data();
    CalendarStore* calendar();
    SessionStore* session();
    SyncClient* sync();
    WebSync* webSync();
    ResourceMonitor* resources();
    CallRecorder* calls();
    MeetingAutoRecorder* autoRecorder();
    ApprovalsStore* approvals();
    AppDelegate* delegate() const { return m_delegate.get(); }
    // The assistant, for the questions a second process forwards.
    const JexAI& assistant() const { return *m_ai; }
    // The services the engine manager uses: the desktop's notifications and the address-book index.
    Notifier* notifier();
    ContactsBridge* contacts();
    // Transcription, reading aloud and system-wide dictation.
    SpeechServices* speech();
    // The quick-capture panel's state, on the hot keys dictation shares; its panel is made by start().
    QuickCapture* quickCapture();
    // The local shells of every screen, which run until the user closes them or the application quits.
    TerminalSessionStore* terminalSessions();
    // The terminal chat of the work console `config` makes, for the whole run: its answers land whatever the user
    // looks at.
    WorkTerminalChat* consoleChat(const WorkConsoleConfig& config);

    MainWindowStores mainWindowStores();
    MenuBarPanelStores menuBarPanelStores();
    MenuBarLabelStores menuBarLabelStores();

    // Builds the main window and the tray, installs the application behaviour and shows the window. At a start after
    // a crash, the database is checked first against the changes left beside it (a window shows the check while it
    // reads the file), and the user is asked when they cannot be shown to belong to it; the rest follows.
    void start();
    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    MenuBarExtra* menuBarExtra() const { return m_menuBarExtra.get(); }
    // The window that says why the database could not be opened or brought up to date, or that its file was deleted
    // while running; none when neither happened, or once the user closed it.
    QMessageBox* databaseError() const { return m_databaseError; }
    // The window of the check at a start, and the question after it; none when not shown, or once done.
    QWidget* databaseCheckWindow() const { return m_databaseCheckWindow; }
    QMessageBox* databaseQuestion() const { return m_databaseQuestion; }

    // A URL opened with the application: it goes to the session store unchanged.
    void openUrl(const QString& url);
    void showMainWindow();
    // Wires the stores to each other and starts the background services; runs each time the main window's content
    // appears.
    void runStartupSequence();

    // The screens of the shell's areas and of Settings.
    ShellScreens shellScreens();
    // A developer workspace for the place `context` names, with a state of its own.
    QWidget* devWorkspace(const WorkConsoleContext& context, QWidget* parent);
    // What every inbox screen shares with the rest of the run.
    InboxServices inboxServices();

private:
    void startWithDatabase();
    // The check at a start after a crash, on a worker; then the question, when it is one.
    void checkDatabaseThenStart();
    void askAboutChangesLeftBeside(const LogProof& proof);
    // Applies the changes left beside the database, or keeps them aside, on a worker; then starts.
    void carryOut(const LogProof& proof, bool apply);
    void showDatabaseError(const QString& message, QMessageBox::Icon icon = QMessageBox::Critical);
    // Tells the user once when the database file was deleted or replaced under the running application.
    void checkDatabaseFile();

    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<OnDeviceModel> m_onDeviceModel;
    std::unique_ptr<Translator> m_translator;
    // Every assistant feature answers through this one, over the platform's model.
    std::unique_ptr<JexAI> m_ai;
    std::unique_ptr<TranslationService> m_translation;
    std::unique_ptr<JexDraftService> m_drafts;
    // Decoded contact pictures and thread media, shared by every inbox screen of the run.
    std::unique_ptr<AvatarCache> m_avatars;
    std::unique_ptr<MediaImageCache> m_images;
    std::unique_ptr<PavonetIntents> m_intents;
    std::unique_ptr<Keychain> m_keychain;
    // Declared before the stores that use them, so they outlive them.
    std::unique_ptr<SystemNotifier> m_systemNotifier;
    std::unique_ptr<Notifier> m_notifier;
    std::unique_ptr<ContactsBridge> m_contacts;
    std::unique_ptr<BadgeSink> m_badge;
    std::unique_ptr<ProcessTable> m_processes;
    std::unique_ptr<BrowserOpener> m_browser;
    // The desktop clipboard of the screens that copy text.
    std::unique_ptr<Clipboard> m_clipboard;
    std::unique_ptr<LocalDB> m_db;

    std::unique_ptr<AccountStore> m_store;
    std::unique_ptr<EngineManager> m_engine;
    std::unique_ptr<DraftDispatcher> m_dispatcher;
    std::unique_ptr<AppData> m_data;
    std::unique_ptr<CalendarStore> m_calendar;
    std::unique_ptr<SessionStore> m_session;
    std::unique_ptr<SyncClient> m_sync;
    std::unique_ptr<WebSync> m_webSync;
    std::unique_ptr<ResourceMonitor> m_resources;
    std::unique_ptr<CallRecorder> m_calls;
    std::unique_ptr<MeetingAutoRecorder> m_autoRecorder;
    std::unique_ptr<ApprovalsStore> m_approvals;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<SpeechServices> m_speech;
    std::unique_ptr<QuickCapture> m_quickCapture;
    std::unique_ptr<TerminalSessionStore> m_terminalSessions;
    // The addresses the DEV Browser tab opened, for the workspaces made again during the run.
    std::unique_ptr<BrowserAddressMemory> m_browserAddresses;
    // By the console's key.
    std::map<QString, std::unique_ptr<WorkTerminalChat>> m_consoleChats;

    // Declared after the stores, so windows go first at destruction.
    std::unique_ptr<SystemAppearance> m_appearance;
    std::unique_ptr<MainWindow> m_mainWindow;
    QPointer<QMessageBox> m_databaseError;
    QPointer<QWidget> m_databaseCheckWindow;
    QPointer<QMessageBox> m_databaseQuestion;
    // What was done about the changes left beside the database before it opened, told with the open's notice.
    QString m_startNotice;
    QTimer m_databaseFileCheck;
    bool m_databaseFileGone = false;
    std::unique_ptr<MenuBarExtra> m_menuBarExtra;
    std::unique_ptr<QuickCapturePanel> m_quickCapturePanel;
};
