#include "settings/AdvancedCards.h"

#include "SettingsFixture.h"
#include "TestRegistry.h"
#include "engines/McpServerProcess.h"
#include "settings/BridgeRow.h"
#include "settings/LocalAccessProbe.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

const QString fakeMcp = QStringLiteral(PAVONET_FAKE_MCP);
// A child process on a busy machine (several suites at once on two cores) takes seconds to start and write.
constexpr int childMs = TestWait::timeoutMs;

int unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QPushButton* named(SettingsView& view, const QString& name)
{
    return view.sectionContent()->findChild<QPushButton*>(name);
}

// The Settings screen over an engine manager whose runtime is the fake MCP server, so "Start" launches a real
// child that binds its loopback port. The settings fixture's fake engine has set the environment first; this one
// is set after it and restored by it.
struct McpFixture
{
    explicit McpFixture(const QString& runtime = fakeMcp)
    {
        QDir(engineDir.path()).mkpath(u"src"_s);
        QFile script(engineDir.filePath(u"src/qorv-mcp.ts"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        qputenv("PAVONET_NODE", QFile::encodeName(runtime));
        qputenv("PAVONET_ENGINE_DIR", QFile::encodeName(engineDir.path()));
        qputenv("FAKE_MCP_RECORD", QFile::encodeName(engineDir.filePath(u"launches.jsonl"_s)));
        engine = std::make_unique<EngineManager>(f.database.db(), f.keychain, f.scheduler, &f.store);
        dispatcher = std::make_unique<DraftDispatcher>(f.database.db(), *engine);
        controller
            = std::make_unique<SettingsController>(f.database.db(), f.store, *engine, *dispatcher, f.keychain, f.ai);
    }
    ~McpFixture()
    {
        controller.reset();
        dispatcher.reset();
        engine.reset();
        qunsetenv("FAKE_MCP_RECORD");
    }
    // The port of each launch, in order.
    QStringList launchedPorts() const
    {
        QStringList ports;
        QFile file(engineDir.filePath(u"launches.jsonl"_s));
        if (!file.open(QIODevice::ReadOnly))
            return ports;
        // A record the child is still writing has no line end yet: on a loaded machine the test reads it half made.
        const QByteArray written = file.readAll();
        for (const QByteArray& line : written.left(written.lastIndexOf('\n') + 1).split('\n')) {
            if (!line.isEmpty())
                ports << QJsonDocument::fromJson(line)["env"]["QORV_MCP_PORT"].toString();
        }
        return ports;
    }

    SettingsFixture f;
    QTemporaryDir engineDir;
    std::unique_ptr<EngineManager> engine;
    std::unique_ptr<DraftDispatcher> dispatcher;
    std::unique_ptr<SettingsController> controller;
};
} // namespace

class TestAdvancedCards final : public QObject
{
    Q_OBJECT

private slots:
    void mcpCardRestartsOnItsPortAndStartsOnTheDefault()
    {
        McpFixture m;
        SettingsView view(m.controller.get());
        view.show();
        m.controller->setSelectedSection(SettingsSection::Advanced);
        QTRY_VERIFY(card(view, u"Connect AI (MCP)"_s));
        QCOMPARE(card(view, u"Connect AI (MCP)"_s)->subtitle(), u"Stopped"_s);
        QCOMPARE(named(view, u"mcpStart"_s)->text(), u"Start"_s);
        QCOMPARE(view.sectionContent()->findChild<QLineEdit*>(u"mcpCommand"_s)->text(),
                 u"claude mcp add -t http qorv http://127.0.0.1:8765/mcp"_s);

        // Started elsewhere on another port: the card follows, and Restart keeps that port.
        const int port = unusedPort();
        m.engine->startUnifiedMCP(port);
        QTRY_COMPARE_WITH_TIMEOUT(card(view, u"Connect AI (MCP)"_s)->subtitle(), u"Running · loopback only"_s, childMs);
        const QString url = u"http://127.0.0.1:%1/mcp"_s.arg(port);
        QTRY_COMPARE(view.sectionContent()->findChild<QLineEdit*>(u"mcpCommand"_s)->text(),
                     u"claude mcp add -t http qorv "_s + url);
        QCOMPARE(named(view, u"mcpStart"_s)->text(), u"Restart"_s);
        // Running is reported once the child has started, before it has written its record: a restart now would end
        // it before it does.
        QTRY_COMPARE_WITH_TIMEOUT(m.launchedPorts().size(), 1, childMs);
        named(view, u"mcpStart"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m.launchedPorts().size(), 2, childMs);
        QCOMPARE(m.launchedPorts(), (QStringList { QString::number(port), QString::number(port) }));
        QTRY_VERIFY_WITH_TIMEOUT(m.engine->mcpRunning(), childMs);

        // Copy puts the command of the moment on the clipboard and says so for a moment.
        named(view, u"mcpCopy"_s)->click();
        QCOMPARE(QApplication::clipboard()->text(), u"claude mcp add -t http qorv "_s + url);
        QTRY_COMPARE(named(view, u"mcpCopy"_s)->text(), u"Copied"_s);
        QTRY_COMPARE(named(view, u"mcpCopy"_s)->text(), u"Copy"_s);

        // After a stop made elsewhere, Start uses the default port.
        m.engine->stopUnifiedMCP();
        QTRY_COMPARE(card(view, u"Connect AI (MCP)"_s)->subtitle(), u"Stopped"_s);
        QTRY_COMPARE(named(view, u"mcpStart"_s)->text(), u"Start"_s);
        named(view, u"mcpStart"_s)->click();
        QCOMPARE(m.engine->mcpPort(), 8765);
    }

    // Every way Start can fail shows its reason on the card, where the user pressed.
    void mcpStartShowsWhyItFailed_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no runtime") << u"runtime"_s << u"The MCP server could not start: "_s;
        QTest::newRow("no script") << u"script"_s << u"The MCP server could not start: src/qorv-mcp.ts not found in "_s;
        QTest::newRow("port taken") << u"port"_s
                                    << u"The MCP server ended with code 3: fake_mcp: cannot listen on port"_s;
    }

    void mcpStartShowsWhyItFailed()
    {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        const QByteArray savedPort = qgetenv(McpServerProcess::portVariable);
        qputenv(McpServerProcess::portVariable, QByteArray::number(taken.serverPort()));
        const auto restorePort = qScopeGuard([&savedPort] {
            if (savedPort.isNull())
                qunsetenv(McpServerProcess::portVariable);
            else
                qputenv(McpServerProcess::portVariable, savedPort);
        });
        auto m = std::make_unique<McpFixture>(failure == u"runtime"_s ? u"/nonexistent/node"_s : fakeMcp);
        if (failure == u"script"_s)
            QVERIFY(QFile::remove(m->engineDir.filePath(u"src/qorv-mcp.ts"_s)));
        SettingsView view(m->controller.get());
        view.show();
        m->controller->setSelectedSection(SettingsSection::Advanced);
        QTRY_VERIFY(named(view, u"mcpStart"_s));
        named(view, u"mcpStart"_s)->click();
        const auto error = [&view] { return view.sectionContent()->findChild<QLabel*>(u"mcpError"_s); };
        QTRY_VERIFY_WITH_TIMEOUT(error(), childMs);
        QVERIFY2(error()->text().startsWith(shown), qPrintable(error()->text()));
        QVERIFY(!m->engine->mcpRunning());
        QCOMPARE(named(view, u"mcpStart"_s)->text(), u"Start"_s);
        // A stop clears the reason with the failure it explained.
        m->engine->stopUnifiedMCP();
        QTRY_VERIFY(!error());
    }

    void localAccessRowsProbeOnlyWhenPressed()
    {
        SettingsFixture f;
        QTemporaryDir contacts;
        QFile card1(contacts.filePath(u"a.vcf"_s));
        QVERIFY(card1.open(QIODevice::WriteOnly));
        f.controller.setContactsFolder(contacts.path());
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Advanced);
        QTRY_VERIFY(view.sectionContent()->findChild<BridgeRow*>(u"Contacts"_s));
        const auto row = [&view](const QString& name) { return view.sectionContent()->findChild<BridgeRow*>(name); };
        QCOMPARE(view.sectionContent()->findChildren<BridgeRow*>().size(), 5);
        QCOMPARE(row(u"Contacts"_s)->shownLine(), u"Search your address book (vCard folder)"_s);
        QCOMPARE(row(u"Contacts"_s)->button()->text(), u"Connect"_s);

        row(u"Contacts"_s)->button()->click();
        QTRY_COMPARE(row(u"Contacts"_s)->button()->text(), u"Recheck"_s);
        QVERIFY(row(u"Contacts"_s)->shownLine().startsWith(u"Connected · 1 vCard in "_s));

        // A row without a bridge says why; its button, which Tab reaches, checks again and gets the same answer.
        for (const auto& [name, app] : { std::pair { u"Mail"_s, LocalAccessProbe::App::Mail },
                                         std::pair { u"Reminders"_s, LocalAccessProbe::App::Reminders },
                                         std::pair { u"Notes"_s, LocalAccessProbe::App::Notes },
                                         std::pair { u"Messages"_s, LocalAccessProbe::App::Messages } }) {
            QPushButton* button = row(name)->button();
            QVERIFY2(button->isEnabled() && (button->focusPolicy() & Qt::TabFocus), qPrintable(name));
            const QString reason = row(name)->shownLine();
            QVERIFY(reason.startsWith(u"Not available on Linux"_s));
            button->click();
            QTRY_VERIFY(f.controller.localAccess(app).has_value());
            QVERIFY(!f.controller.localAccess(app)->ok);
            QCOMPARE(row(name)->shownLine(), reason);
        }
        QCOMPARE(row(u"Mail"_s)->button()->text(), u"Connect"_s);
        QCOMPARE(row(u"Messages"_s)->button()->text(), u"Open settings"_s);

        // A folder that went away turns the row back.
        f.controller.setContactsFolder(contacts.filePath(u"gone"_s));
        row(u"Contacts"_s)->button()->click();
        QTRY_COMPARE(row(u"Contacts"_s)->button()->text(), u"Connect"_s);
        QVERIFY(row(u"Contacts"_s)->shownLine().startsWith(u"No address book at "_s));
    }

    // Where Tab went, a filled button shows a white ring inside its fill, as the kit's other filled buttons do; a
    // click leaves none.
    void aFilledButtonShowsAWhiteRingWhereTabWent()
    {
        SettingsFixture f;
        SettingsView view(&f.controller);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view, TestWait::timeoutMs));
        f.controller.setSelectedSection(SettingsSection::Advanced);
        QTRY_VERIFY(view.sectionContent()->findChild<BridgeRow*>(u"Contacts"_s));
        QPushButton* connect = view.sectionContent()->findChild<BridgeRow*>(u"Contacts"_s)->button();
        // The lightness of the button's first four pixels from its left edge, on its middle line.
        const auto edge = [connect] {
            const QImage shot = connect->grab().toImage();
            QList<int> lightness;
            for (int x = 0; x < 4; ++x)
                lightness << qGray(shot.pixel(x, shot.height() / 2));
            return lightness;
        };
        const auto shown = [](const QList<int>& lightness) {
            return QStringList { QString::number(lightness.at(0)), QString::number(lightness.at(1)),
                                 QString::number(lightness.at(2)), QString::number(lightness.at(3)) }
                .join(u" "_s);
        };
        connect->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(connect->hasFocus());
        const QList<int> clicked = edge();
        QVERIFY2(*std::max_element(clicked.cbegin(), clicked.cend()) < 150, qPrintable(shown(clicked)));
        connect->clearFocus();
        connect->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(connect->hasFocus());
        // The fill's edge, then the ring.
        const QList<int> tabbed = edge();
        QVERIFY2(tabbed.at(0) < 150 && *std::max_element(tabbed.cbegin() + 1, tabbed.cend()) > 200,
                 qPrintable(shown(tabbed)));
    }

    void versionRowShowsTheBuildsVersion()
    {
        SettingsFixture f;
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Advanced);
        QTRY_VERIFY(view.sectionContent()->findChild<BridgeRow*>(u"Contacts"_s));
        QStringList texts;
        for (const QLabel* label : view.sectionContent()->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(u"Pavonet "_s + QStringLiteral(PAVONET_VERSION)), qPrintable(texts.join(u" | "_s)));
    }
};

PAVONET_TEST_CLASS(TestAdvancedCards)
#include "TestAdvancedCards.moc"
