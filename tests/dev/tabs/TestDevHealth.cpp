#include "dev/tabs/DevHealth.h"

#include "AI/JexAI.h"
#include "TestRegistry.h"
#include "dev/tabs/DevHealthPanel.h"
#include "dev/tabs/DevProcessCounts.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "doubles/FakeCodex.h"
#include "doubles/FakeOnDeviceModel.h"
#include "doubles/ProcFixture.h"
#include "engines/Account.h"
#include "engines/RuntimeState.h"
#include "platform/ProcProcessTable.h"
#include "ui/ClampedText.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevHealthFixtures {
void healthTouch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

ProcessInfo healthProcess(qint64 pid, const QString& name, const QStringList& arguments)
{
    ProcessInfo info;
    info.pid = pid;
    info.name = name;
    info.arguments = arguments;
    info.startTime = 100;
    return info;
}
} // namespace TestDevHealthFixtures

using namespace TestDevHealthFixtures;

class TestDevHealth final : public QObject
{
    Q_OBJECT

private slots:
    void meteredKeysAreOnlyPresentOrNot_data()
    {
        QTest::addColumn<QString>("openai");
        QTest::addColumn<QString>("anthropic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty and unset") << u""_s << QString() << u"not set"_s;
        QTest::newRow("openai set") << u"sk-abc"_s << QString() << u"present"_s;
        QTest::newRow("anthropic set") << QString() << u"x"_s << u"present"_s;
    }

    void meteredKeysAreOnlyPresentOrNot()
    {
        QFETCH(QString, openai);
        QFETCH(QString, anthropic);
        QFETCH(QString, expected);
        QProcessEnvironment environment;
        if (!openai.isNull())
            environment.insert(u"OPENAI_API_KEY"_s, openai);
        if (!anthropic.isNull())
            environment.insert(u"ANTHROPIC_API_KEY"_s, anthropic);
        QCOMPARE(DevHealth::meteredKeyStatus(environment), expected);
    }

    void repositoryFactsOfTheFolder()
    {
        QTemporaryDir folder;
        OpsProjectRow project;
        project.id = u"p1"_s;
        project.repoPath = folder.path();
        DevWorkspaceSnapshot snapshot;
        snapshot.projects << project;
        DevWorkspaceController controller(WorkConsoleContext::dev(), {});
        controller.applySnapshot(snapshot, false);
        const auto row = [&](int index) { return DevHealth(controller).repositoryRows().at(index).second; };
        QCOMPARE(row(0), folder.path());
        QCOMPARE(row(1), u"not detected"_s);
        QCOMPARE(row(3), u"pwd && ls -la"_s);
        healthTouch(folder.filePath(u"Cargo.toml"_s));
        healthTouch(folder.filePath(u"package.json"_s));
        QCOMPARE(row(3), u"npm run dev"_s);
        // A linked work tree has a ".git" file.
        healthTouch(folder.filePath(u".git"_s));
        QCOMPARE(row(1), u"present"_s);
    }

    void accountLines_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("expectedStatus");
        QTest::addColumn<QString>("expectedDetail");
        QTest::newRow("never started") << false << 0 << false << u"SLACK"_s << u"stopped"_s
                                       << u"slack / sales / :8790"_s;
        QTest::newRow("paused") << false << 0 << true << u"SLACK"_s << u"paused"_s << u"slack / sales / :8790"_s;
        QTest::newRow("connected") << true << int(WAStatus::Connected) << false << u"EMAIL"_s << u"connected"_s
                                   << u"email / sales / :8790"_s;
        QTest::newRow("pairing") << true << int(WAStatus::NeedsQR) << true << u"SLACK"_s << u"needs_qr"_s
                                 << u"slack / sales / :8790"_s;
        QTest::newRow("no channel is whatsapp")
            << false << 0 << false << QString() << u"stopped"_s << u"whatsapp / sales / :8790"_s;
    }

    void accountLines()
    {
        QFETCH(bool, started);
        QFETCH(int, status);
        QFETCH(bool, paused);
        QFETCH(QString, channel);
        QFETCH(QString, expectedStatus);
        QFETCH(QString, expectedDetail);
        Account account;
        account.id = QUuid::createUuid();
        account.name = u"Sales"_s;
        account.slug = u"sales"_s;
        account.mcpPort = 8790;
        account.paused = paused;
        if (!channel.isNull())
            account.channelRaw = channel;
        QHash<QUuid, RuntimeState> runtime;
        if (started)
            runtime[account.id].status = WAStatus(status);
        const DevAccountHealth health = DevHealth::accountHealth(account, runtime);
        QCOMPARE(health.status, expectedStatus);
        QCOMPARE(health.detail, expectedDetail);
        QCOMPARE(health.connected, expectedStatus == u"connected"_s);
    }

    void tilesCountProcessesFromTheTable()
    {
        ProcFixture proc;
        proc.addProcess(healthProcess(10, u"node"_s, { u"node"_s, u"scripts/pavonet-agent-relay.mjs"_s }));
        proc.addProcess(healthProcess(11, u"claude"_s, { u"/usr/local/bin/claude"_s }));
        proc.addProcess(healthProcess(12, u"chromium"_s, { u"/usr/lib/chromium/chromium"_s, u"--type=renderer"_s }));
        ProcProcessTable table(proc.root());
        DevWorkspaceController controller(WorkConsoleContext::dev(), {});
        DevProcessCounts counts(&table, DevHealth::processNeedles());
        QSignalSpy changed(&counts, &DevProcessCounts::changed);
        counts.refresh();
        QVERIFY(changed.wait(TestWait::timeoutMs));

        QProcessEnvironment environment;
        const DevHealthRows tiles = DevHealth(controller).signalTiles(counts, environment);
        const DevHealthRows expected = {
            { u"Local Claude"_s, u"1"_s }, { u"Codex"_s, u"0"_s },  { u"Node/dev"_s, u"1"_s },
            { u"Chrome"_s, u"1"_s },       { u"Cursor"_s, u"0"_s }, { u"Sessions"_s, u"0"_s },
            { u"Relay"_s, u"running"_s },  { u"MCP"_s, u"off"_s },  { u"Metered keys"_s, u"not set"_s },
        };
        QCOMPARE(tiles, expected);
    }

    void panelRefreshWithNothingNewKeepsEveryPart()
    {
        DevWorkspaceController controller(WorkConsoleContext::dev(), {});
        DevHealthPanel panel(&controller);
        // A part's words; the readiness section reads the live machine (free disk, heat), which may move under a
        // busy run, and a part whose words moved is rightly drawn again.
        const auto words = [](QWidget* part) {
            QStringList shown;
            for (const QLabel* label : part->findChildren<QLabel*>())
                shown << label->text();
            for (const ClampedText* text : part->findChildren<ClampedText*>())
                shown << text->text();
            return shown;
        };
        const auto parts = [&] {
            QList<std::pair<QPointer<QWidget>, QStringList>> shown;
            for (QWidget* part : panel.partWidgets())
                shown.append({ part, words(part) });
            return shown;
        };
        const auto first = parts();
        QVERIFY(first.size() >= 6);
        for (const auto& [part, shown] : first)
            QVERIFY(part && !shown.isEmpty());
        emit controller.refreshed();
        emit controller.selectionChanged();
        QTest::qWait(50);
        const auto after = parts();
        QCOMPARE(after.size(), first.size());
        for (qsizetype i = 0; i < first.size(); ++i) {
            if (after.at(i).second == first.at(i).second)
                QCOMPARE(after.at(i).first, first.at(i).first);
        }
    }

    void backendRowsNameTheAnsweringAssistant()
    {
        FakeCodex codex;
        FakeOnDeviceModel model;
        model.ready = false;
        JexAI assistant(&model);
        DevWorkspaceController controller(WorkConsoleContext::dev(),
                                          { nullptr, QString(), nullptr, nullptr, nullptr, nullptr, &assistant });
        LocalAIAvailabilitySnapshot readiness;
        readiness.freeDiskBytes = -1;
        const DevHealthRows rows = DevHealth(controller).aiBackendRows(readiness);
        QCOMPARE(rows.at(0), std::pair(u"JexAI"_s, JexAI::cliName()));
        QCOMPARE(rows.at(1).second, u"unavailable"_s);
        QCOMPARE(rows.at(2), std::pair(u"Codex CLI"_s, u"available"_s));
        QCOMPARE(rows.at(5), std::pair(u"Disk free"_s, u"unknown"_s));
    }
};

PAVONET_TEST_CLASS(TestDevHealth)
#include "TestDevHealth.moc"
