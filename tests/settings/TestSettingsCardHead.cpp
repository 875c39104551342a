#include "settings/SettingsCardHead.h"

#include "TestRegistry.h"
#include "web/WebApi.h"

#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestSettingsCardHead final : public QObject
{
    Q_OBJECT

private slots:
    void headsFollowTheStateTheyCount_data()
    {
        QTest::addColumn<SettingsCardHead>("head");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no sync rows") << SettingsCardHead::syncHealth(0) << false << u"No sync rows yet"_s;
        QTest::newRow("one sync row") << SettingsCardHead::syncHealth(1) << false << u"1 LocalDB row"_s;
        QTest::newRow("six sync rows") << SettingsCardHead::syncHealth(6) << false << u"6 LocalDB rows"_s;
        QTest::newRow("no control chat") << SettingsCardHead::approveFromChat(u""_s) << true << u"Off"_s;
        QTest::newRow("control chat set")
            << SettingsCardHead::approveFromChat(u"wa:1"_s) << false << u"Control chat set"_s;
        QTest::newRow("nothing pending") << SettingsCardHead::approvalQueue(0) << true << u"No pending approvals"_s;
        QTest::newRow("one pending") << SettingsCardHead::approvalQueue(1) << false << u"1 pending item from LocalDB"_s;
        QTest::newRow("five pending") << SettingsCardHead::approvalQueue(5) << false
                                      << u"5 pending items from LocalDB"_s;
        QTest::newRow("MCP running") << SettingsCardHead::mcp(true) << false << u"Running · loopback only"_s;
        QTest::newRow("MCP stopped") << SettingsCardHead::mcp(false) << false << u"Stopped"_s;
    }

    void headsFollowTheStateTheyCount()
    {
        QFETCH(SettingsCardHead, head);
        QFETCH(bool, muted);
        QFETCH(QString, subtitle);
        QCOMPARE(head.tint == SettingsCardHead::Tint::Muted, muted);
        QCOMPARE(head.subtitle, subtitle);
    }

    // A configured workspace (a loopback one, as the demo's) is the host the cards name, not the hosted one.
    void webHostIsTheAddressInUse()
    {
        QCOMPARE(SettingsCardHead::webHost(), u"app.qorv.com"_s);
        QSettings().setValue(WebApi::baseUrlKey, u"http://127.0.0.1:8123"_s);
        const auto restore = qScopeGuard([] { QSettings().remove(WebApi::baseUrlKey); });
        QCOMPARE(SettingsCardHead::webHost(), u"127.0.0.1:8123"_s);
        QCOMPARE(SettingsCardHead::account(true, false).subtitle, u"Synced with the web · 127.0.0.1:8123"_s);
    }

    void webCalendarAndAssistantHeads_data()
    {
        using Tint = SettingsCardHead::Tint;
        QTest::addColumn<SettingsCardHead>("head");
        QTest::addColumn<SettingsCardHead>("expected");
        const QString account = u"Qorv account"_s;
        QTest::newRow("signed out") << SettingsCardHead::account(false, false)
                                    << SettingsCardHead { u"person.crop.circle.badge.plus"_s, Tint::Primary, account,
                                                          u"Sign in to sync this computer with the web"_s };
        QTest::newRow("signed in") << SettingsCardHead::account(true, false)
                                   << SettingsCardHead { u"person.crop.circle.fill.badge.checkmark"_s, Tint::Success,
                                                         account, u"Synced with the web · app.qorv.com"_s };
        QTest::newRow("rejected keeps the signed-in symbol")
            << SettingsCardHead::account(true, true)
            << SettingsCardHead { u"person.crop.circle.fill.badge.checkmark"_s, Tint::Warning, account,
                                  u"Web rejected this computer's session — sign out and sign in again"_s };
        QTest::newRow("no workspaces") << SettingsCardHead::workspaces(0)
                                       << SettingsCardHead { u"square.grid.2x2.fill"_s, Tint::Primary, u"Workspaces"_s,
                                                             u"No web workspaces mirrored yet"_s };
        QTest::newRow("one workspace") << SettingsCardHead::workspaces(1)
                                       << SettingsCardHead { u"square.grid.2x2.fill"_s, Tint::Primary, u"Workspaces"_s,
                                                             u"1 workspace from LocalDB"_s };
        QTest::newRow("signed out ignores the upload status")
            << SettingsCardHead::syncControl(false, u"Synced 1 chat to the web"_s)
            << SettingsCardHead { u"arrow.triangle.2.circlepath"_s, Tint::Primary, u"Sync controls"_s,
                                  u"Sign in to enable web sync"_s };
        QTest::newRow("no assistant") << SettingsCardHead::assistant(
            QString()) << SettingsCardHead { u"sparkles"_s, Tint::Primary, u"JexAI"_s, u"No backend available"_s };
        QTest::newRow("assistant") << SettingsCardHead::assistant(
            u"Codex CLI"_s) << SettingsCardHead { u"sparkles"_s, Tint::Primary, u"JexAI"_s, u"Active · Codex CLI"_s };
        QTest::newRow("calendar granted, none") << SettingsCardHead::calendarAccess(true, 0)
                                                << SettingsCardHead { u"calendar.badge.checkmark"_s, Tint::Primary,
                                                                      u"Calendar access"_s, u"0 mirrored events"_s };
        QTest::newRow("calendar granted, one") << SettingsCardHead::calendarAccess(true, 1)
                                               << SettingsCardHead { u"calendar.badge.checkmark"_s, Tint::Primary,
                                                                     u"Calendar access"_s, u"1 mirrored event"_s };
        QTest::newRow("calendar not granted does not count")
            << SettingsCardHead::calendarAccess(false, 5)
            << SettingsCardHead { u"calendar.badge.checkmark"_s, Tint::Primary, u"Calendar access"_s,
                                  u"Connect the calendar"_s };
        QTest::newRow("no calendar sources")
            << SettingsCardHead::calendarFilters(0)
            << SettingsCardHead { u"checklist"_s, Tint::Primary, u"Included calendars"_s,
                                  u"No calendar sources mirrored yet"_s };
        QTest::newRow("four calendar sources")
            << SettingsCardHead::calendarFilters(4)
            << SettingsCardHead { u"checklist"_s, Tint::Primary, u"Included calendars"_s, u"4 sources"_s };
    }

    void webCalendarAndAssistantHeads()
    {
        QFETCH(SettingsCardHead, head);
        QFETCH(SettingsCardHead, expected);
        QCOMPARE(head, expected);
    }
};

PAVONET_TEST_CLASS(TestSettingsCardHead)
#include "TestSettingsCardHead.moc"
