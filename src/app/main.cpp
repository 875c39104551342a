#include "app/PavonetApp.h"
#include "base/AppPaths.h"
#include "platform/LibsecretSecretStore.h"
#include "platform/QuitSignalHandler.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pavonet"));
    QApplication::setApplicationName(QStringLiteral("Pavonet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pavonet"));
    QApplication::setApplicationVersion(QStringLiteral(PAVONET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(PAVONET_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/pavonet-256.png")));
    AppPaths::makeSettingsPrivate();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local-first work hub"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A qorv-companion: link to open."), "[url...]");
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

    QuitSignalHandler quitSignals;
    QObject::connect(&quitSignals, &QuitSignalHandler::quitRequested, &app, &QCoreApplication::quit);

    PavonetApp pavonet(std::make_unique<LibsecretSecretStore>());
    QObject::connect(&instance, &SingleInstance::urlReceived, &pavonet, &PavonetApp::openUrl);
    QObject::connect(&instance, &SingleInstance::activationRequested, &pavonet, &PavonetApp::showMainWindow);
    pavonet.start();
    for (const QString& url : urls)
        pavonet.openUrl(url);

    return app.exec();
}
