#include "TestRegistry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#ifdef PAVONET_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <map>

namespace {
std::map<QString, TestRegistry::Factory>& registry()
{
    static std::map<QString, TestRegistry::Factory> classes;
    return classes;
}

// Tests never touch the user's files: every XDG folder points into a private temporary folder, set before anything
// reads settings, and inherited by the child processes the tests start.
void isolateUserFolders(const QString& root)
{
    const std::pair<const char*, const char*> folders[] = { { "XDG_CONFIG_HOME", "config" },
                                                            { "XDG_DATA_HOME", "data" },
                                                            { "XDG_CACHE_HOME", "cache" },
                                                            { "XDG_STATE_HOME", "state" },
                                                            { "XDG_RUNTIME_DIR", "runtime" } };
    for (const auto& [variable, name] : folders) {
        const QString path = root + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(variable, QFile::encodeName(path));
    }
    // Whatever still writes under the home folder (a "~/" path, a shell's dot files) writes into the private one.
    const QString homePath = root + QStringLiteral("/home");
    QDir().mkpath(homePath);
    qputenv("HOME", QFile::encodeName(homePath));
}
} // namespace

bool TestRegistry::add(const char* name, Factory factory)
{
    registry().emplace(QString::fromLatin1(name), std::move(factory));
    return true;
}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid()) {
        qCritical("TestMain: cannot create a temporary home folder");
        return 2;
    }
    isolateUserFolders(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("Pavonet"));
    TestApplication::setApplicationName(QStringLiteral("Pavonet"));

    QStringList args = app.arguments();
    QStringList selected;
    if (args.size() > 1 && registry().count(args.at(1))) {
        selected << args.takeAt(1);
    } else {
        for (const auto& entry : registry())
            selected << entry.first;
    }

    int status = 0;
    for (const QString& name : std::as_const(selected)) {
        std::unique_ptr<QObject> test = registry().at(name)();
        status |= QTest::qExec(test.get(), args);
        // A test's last check can pass while cleanup it started (a zero-delay timer, a deferred delete) still waits
        // for the event loop: run it, so the sanitizer's leak check does not count it and the next class starts clean.
        QTest::qWait(20);
    }
    return status;
}
