#include "platform/LibsecretSecretStore.h"

#include "TestRegistry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs against a real gnome-keyring on a private session bus (see tests/doubles/with-keyring), and checks the
// items through the real `secret-tool`, the way a user would see them.
namespace {
const QString service = QStringLiteral("com.qorv.pavonet.test");

struct ToolRun
{
    int exitCode = -1;
    QByteArray output;
};

// The secret goes to the tool on standard input, never on its command line.
ToolRun secretTool(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels); // search prints the attributes on standard error
    tool.start(QStringLiteral("secret-tool"), arguments);
    if (!tool.waitForStarted())
        return {};
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return { tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAll() };
}

struct FoundItem
{
    QString path;
    QString label;
    QString secret;
    QMap<QString, QString> attributes;
};

// Every item that `secret-tool search --all` finds for the service and account.
QList<FoundItem> searchItems(const QString& account)
{
    const ToolRun run = secretTool({ QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--unlock"),
                                     QStringLiteral("service"), service, QStringLiteral("account"), account });
    QList<FoundItem> items;
    for (const QString& line : QString::fromUtf8(run.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('['))) {
            items.append({ line, {}, {}, {} });
            continue;
        }
        const qsizetype separator = line.indexOf(QStringLiteral(" = "));
        if (items.isEmpty() || separator < 0)
            continue;
        const QString key = line.left(separator);
        const QString value = line.mid(separator + 3);
        if (key == QLatin1String("label"))
            items.last().label = value;
        else if (key == QLatin1String("secret"))
            items.last().secret = value;
        else if (key.startsWith(QLatin1String("attribute.")))
            items.last().attributes.insert(key.mid(10), value);
        else if (key == QLatin1String("schema")) // the tool shows the attribute "xdg:schema" apart
            items.last().attributes.insert(QStringLiteral("xdg:schema"), value);
    }
    return items;
}

QByteArray toolStore(const QString& account, const QByteArray& secret)
{
    const ToolRun run = secretTool({ QStringLiteral("store"), QStringLiteral("--label=From the tool"),
                                     QStringLiteral("service"), service, QStringLiteral("account"), account },
                                   secret);
    return run.exitCode == 0 ? QByteArray("ok") : run.output;
}

// Starts a session bus that knows no activatable services, so nothing owns or can start the Secret Service.
class EmptyBus
{
public:
    EmptyBus()
    {
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(
            QStringLiteral(
                "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                .arg(m_folder.path())
                .toUtf8());
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                         QStringLiteral("--print-address") });
        while (m_daemon.waitForReadyRead(TestWait::timeoutMs) && !m_daemon.canReadLine()) { }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~EmptyBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    QString address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};
} // namespace

class TestLibsecretSecretStore : public QObject
{
    Q_OBJECT

private slots:
    void storedSecretReadsBackUnchanged_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("plain") << "app-password";
        QTest::newRow("unicode") << QStringLiteral("p\u00E4ssw\u00F6rd \U0001F511");
        QTest::newRow("white space kept") << " two words \n";
        QTest::newRow("json bundle") << R"({"app":"xapp-1","bot":"xoxb-2"})";
        QTest::newRow("empty") << "";
    }

    void storedSecretReadsBackUnchanged()
    {
        QFETCH(QString, secret);
        const QString account = QStringLiteral("round-trip-") + QString::fromLatin1(QTest::currentDataTag());
        LibsecretSecretStore secrets;

        QVERIFY(secrets.store(service, account, QStringLiteral("Pavonet: test"), secret));

        QCOMPARE(secrets.lookup(service, account).value_or(QStringLiteral("<absent>")), secret);
    }

    // The window's calls: libsecret runs on a worker and answers afterwards, in the order of the calls.
    void callsWithACallbackAnswerLaterInOrder()
    {
        const QString account = QStringLiteral("worker");
        LibsecretSecretStore secrets;
        QObject context;
        QStringList answers;
        secrets.storeAsync(service, account, QStringLiteral("Pavonet: worker"), QStringLiteral("first"), &context,
                           [&](bool stored) { answers << QStringLiteral("store %1").arg(stored); });
        secrets.lookupAsync(service, account, &context, [&](std::optional<QString> value) {
            answers << QStringLiteral("lookup ") + value.value_or(QStringLiteral("<absent>"));
        });
        secrets.removeAsync(service, account, &context,
                            [&](bool removed) { answers << QStringLiteral("remove %1").arg(removed); });
        secrets.lookupAsync(service, account, &context, [&](std::optional<QString> value) {
            answers << QStringLiteral("lookup ") + value.value_or(QStringLiteral("<absent>"));
        });
        QVERIFY(answers.isEmpty());
        QTRY_COMPARE(answers,
                     (QStringList { QStringLiteral("store 1"), QStringLiteral("lookup first"),
                                    QStringLiteral("remove 1"), QStringLiteral("lookup <absent>") }));
    }

    void storeUpdatesTheItemInPlace()
    {
        const QString account = QStringLiteral("in-place");
        LibsecretSecretStore secrets;
        QVERIFY(secrets.store(service, account, QStringLiteral("Pavonet: in-place"), QStringLiteral("first")));
        const QList<FoundItem> before = searchItems(account);
        QCOMPARE(before.size(), 1);

        QVERIFY(secrets.store(service, account, QStringLiteral("Pavonet: in-place"), QStringLiteral("second")));

        const QList<FoundItem> after = searchItems(account);
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().path, before.first().path);
        QCOMPARE(after.first().secret, QStringLiteral("second"));
        QCOMPARE(after.first().label, QStringLiteral("Pavonet: in-place"));
        // The two attributes other tools look the item up by. The keyring daemon may add "xdg:schema" of its own: it
        // does so whenever it reads its file back from disk (the file keeps the generic item type), which a busy
        // machine makes it do between the two stores.
        QCOMPARE(after.first().attributes.value(QStringLiteral("service")), service);
        QCOMPARE(after.first().attributes.value(QStringLiteral("account")), account);
        QCOMPARE(secrets.lookup(service, account).value_or(QStringLiteral("<absent>")), QStringLiteral("second"));
    }

    void secretToolReadsWhatTheStoreWrote()
    {
        const QString account = QStringLiteral("to-tool");
        LibsecretSecretStore secrets;
        QVERIFY(secrets.store(service, account, QStringLiteral("Pavonet: to-tool"), QStringLiteral("t\u00F6ken 1")));

        const ToolRun run = secretTool(
            { QStringLiteral("lookup"), QStringLiteral("service"), service, QStringLiteral("account"), account });

        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.output), QStringLiteral("t\u00F6ken 1"));
    }

    void storeReadsAndUpdatesWhatSecretToolWrote()
    {
        const QString account = QStringLiteral("from-tool");
        LibsecretSecretStore secrets;
        QCOMPARE(toolStore(account, "written by the tool"), QByteArray("ok"));

        QCOMPARE(secrets.lookup(service, account).value_or(QStringLiteral("<absent>")),
                 QStringLiteral("written by the tool"));

        const QString toolItem = searchItems(account).value(0).path;
        QVERIFY(secrets.store(service, account, QStringLiteral("Pavonet: from-tool"), QStringLiteral("by the app")));
        QList<FoundItem> items = searchItems(account);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().path, toolItem);
        QCOMPARE(items.first().secret, QStringLiteral("by the app"));

        // Same attributes both ways, so the tool replaces the application's item rather than adding a second.
        QVERIFY(secrets.remove(service, account));
        QVERIFY(secrets.store(service, account, QStringLiteral("Pavonet: from-tool"), QStringLiteral("app again")));
        QCOMPARE(toolStore(account, "tool again"), QByteArray("ok"));
        items = searchItems(account);
        QCOMPARE(items.size(), 1);
        QCOMPARE(secrets.lookup(service, account).value_or(QStringLiteral("<absent>")), QStringLiteral("tool again"));
    }

    void missingItemReadsAsNothing()
    {
        const QString account = QStringLiteral("missing");
        LibsecretSecretStore secrets;
        QVERIFY(secrets.store(QStringLiteral("com.qorv.other"), account, QStringLiteral("other"), QStringLiteral("x")));

        QVERIFY(!secrets.lookup(service, account).has_value());
        QVERIFY(secrets.remove(service, account));

        QVERIFY(secrets.store(service, account, QStringLiteral("Pavonet: missing"), QStringLiteral("value")));
        QVERIFY(secrets.remove(service, account));
        QVERIFY(!secrets.lookup(service, account).has_value());
        QCOMPARE(secrets.lookup(QStringLiteral("com.qorv.other"), account).value_or(QStringLiteral("<absent>")),
                 QStringLiteral("x"));
    }

    void withoutSecretServiceAnswersAtOnce_data()
    {
        QTest::addColumn<bool>("withBus");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no session bus") << false << "no D-Bus session bus";
        QTest::newRow("bus without the service") << true << "no Secret Service";
    }

    void withoutSecretServiceAnswersAtOnce()
    {
        QFETCH(bool, withBus);
        QFETCH(QString, reason);
        // The child gets an environment without this test's keyring; a bus it cannot reach must not make it wait.
        QTemporaryDir runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY" })
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        std::unique_ptr<EmptyBus> bus;
        if (withBus) {
            bus = std::make_unique<EmptyBus>();
            QVERIFY(!bus->address().isEmpty());
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());
        }

        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(PAVONET_SECRET_STORE_PROBE), { service, QStringLiteral("probe") });
        QVERIFY(probe.waitForStarted());
        probe.write("probe-secret-value");
        probe.closeWriteChannel();
        // Only a guard against a hang; the probe makes no call that could wait for an answer.
        QVERIFY(probe.waitForFinished(60000));

        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()),
                 QStringLiteral("lookup: none\nstore: false\nlookup: none\n"));
        const QStringList log
            = QString::fromUtf8(probe.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith(QLatin1String("LibsecretSecretStore.store: cannot store the secret of probe")),
                 qPrintable(log.first()));
        QVERIFY2(log.first().contains(reason), qPrintable(log.first()));
        QVERIFY(!log.first().contains(QLatin1String("probe-secret-value")));
    }
};

PAVONET_TEST_CLASS(TestLibsecretSecretStore)
#include "TestLibsecretSecretStore.moc"
