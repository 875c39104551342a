#include "AI/AskJexIntent.h"
#include "AI/CLIChatService.h"
#include "AI/PavonetIntents.h"
#include "app/PavonetApp.h"
#include "base/AppPaths.h"
#include "platform/LibsecretSecretStore.h"
#include "platform/QuitSignalHandler.h"
#include "platform/SingleInstance.h"
#include "ui/AccessibleNames.h"
#include "ui/DesignKitStyle.h"
#include "ui/FocusScroll.h"
#include "ui/SinglePress.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QIcon>

#include <cstdio>

namespace {

bool asksAQuestion(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--ask" || argument.startsWith("--ask="))
            return true;
    }
    return false;
}

bool togglesQuickCapture(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--quick-capture")
            return true;
    }
    return false;
}

QCommandLineOption quickCaptureCommandOption()
{
    return QCommandLineOption(QStringLiteral("quick-capture"),
                              QStringLiteral("Open or close the running Pavonet's quick-capture panel (for a desktop "
                                             "shortcut where Ctrl+Alt+N cannot be taken)."));
}

// "pavonet --quick-capture": the running instance toggles its panel through its action on the session bus.
int quickCapture(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral(PAVONET_APP_ID), QString::fromLatin1(PavonetIntents::objectPath),
        QString::fromLatin1(PavonetIntents::interfaceName), QStringLiteral("QuickCapture")));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return 0;
    std::fprintf(stderr, "Pavonet is not running, or it did not answer: %s\n", qPrintable(reply.errorMessage()));
    return 1;
}

// Both parsers list it: the question process reads it, the application's --help shows it.
QCommandLineOption askCommandOption()
{
    return QCommandLineOption(QStringLiteral("ask"),
                              QStringLiteral("Ask the running Pavonet's assistant a question and print the answer."),
                              QStringLiteral("question"));
}

// "pavonet --ask": no window and no display needed, so it also works from a shell without one. The running
// instance answers; this process only waits, a little longer than the assistant may take.
int ask(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pavonet"));
    QCoreApplication::setApplicationName(QStringLiteral("Pavonet"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption askOption = askCommandOption();
    parser.addOption(askOption);
    parser.process(app);
    const qint64 waitMs = (qint64(CLIChatService::timeoutSeconds()) + 30) * 1000;
    const Result<QString> answer = SingleInstance().ask(parser.value(askOption), waitMs);
    const QByteArray text = (answer.ok() ? answer.value() : answer.error()).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), answer.ok() ? stdout : stderr);
    if (!text.endsWith('\n'))
        std::fputc('\n', answer.ok() ? stdout : stderr);
    return answer.ok() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (asksAQuestion(argc, argv))
        return ask(argc, argv);
    if (togglesQuickCapture(argc, argv))
        return quickCapture(argc, argv);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pavonet"));
    QApplication::setApplicationName(QStringLiteral("Pavonet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pavonet"));
    QApplication::setApplicationVersion(QStringLiteral(PAVONET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(PAVONET_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/pavonet-256.png")));
    // One look for the standard controls everywhere, instead of styling them screen by screen.
    QApplication::setStyle(new DesignKitStyle);
    // Icon buttons and fields are named for screen readers by their tooltip or placeholder.
    AccessibleNames::install();
    // A held key or a double click acts once, on whichever button or field has it.
    SinglePress::install();
    // Tab into a scrolled pane shows the control it reached.
    FocusScroll::install();
    AppPaths::makeSettingsPrivate();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local-first work hub"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A qorv-companion: link to open."), "[url...]");
    const QCommandLineOption askOption = askCommandOption();
    parser.addOption(askOption); // handled by ask() above; listed so that --help shows it
    parser.addOption(quickCaptureCommandOption()); // handled by quickCapture() above
    parser.process(app);
    const QStringList urls = parser.positionalArguments();

    // The browser starts a new process for each sign-in callback; it hands its URL to the running instance.
    SingleInstance instance;
    switch (instance.claim(urls)) {
    case SingleInstance::Role::Forwarded:
        return 0;
    case SingleInstance::Role::NotAcknowledged:
        qCritical("main: the running Pavonet did not confirm the link; it may not have received it");
        return 1;
    case SingleInstance::Role::Failed:
        qWarning("main: another instance may be running; starting without the single-instance socket");
        break;
    case SingleInstance::Role::Primary:
        break;
    }

    // A start made while this one quits becomes the running instance at once: the rest of the shutdown (engines to
    // stop, a keyring call to abandon) is no reason to make it wait for an answer that will not come. Connected
    // before the application's own shutdown work, so it runs first.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::release);

    QuitSignalHandler quitSignals;
    QObject::connect(&quitSignals, &QuitSignalHandler::quitRequested, &app, &QCoreApplication::quit);

    PavonetApp pavonet(std::make_unique<LibsecretSecretStore>());
    QObject::connect(&instance, &SingleInstance::urlReceived, &pavonet, &PavonetApp::openUrl);
    QObject::connect(&instance, &SingleInstance::activationRequested, &pavonet, &PavonetApp::showMainWindow);
    instance.setAskHandler(AskJexIntent::socketHandler(pavonet.assistant(), &pavonet));
    pavonet.start();
    for (const QString& url : urls)
        pavonet.openUrl(url);

    // Leaving, the application object waits for the work its screens and stores left running.
    return app.exec();
}
