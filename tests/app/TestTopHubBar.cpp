#include "TestRegistry.h"

#include "app/NavTab.h"
#include "app/ProfileButton.h"
#include "app/ShellController.h"
#include "app/TopHubBar.h"
#include "app/WorkspaceMenu.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/SessionToken.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "ui/Contrast.h"
#include "ui/QorvTheme.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

namespace {
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// A top bar over real stores, signed in as "support".
struct Bar
{
    FakeSecretStore secrets;
    Keychain keychain { secrets };
    SessionStore session { keychain };
    LocalDB db;
    EngineManager engine { db, keychain, Scheduler::system() };
    WebSync webSync;
    ShellController shell;
    TopHubBar bar { &shell, &engine, &session, &webSync };

    Bar() { session.setAuth(tokenWith({ { "name", "support" } }), QStringLiteral("device")); }
};
} // namespace

class TestTopHubBar final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void unreadBadgeText_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1");
        QTest::newRow("ninety-nine") << 99 << QStringLiteral("99");
        QTest::newRow("hundred") << 100 << QStringLiteral("99+");
        QTest::newRow("many") << 250 << QStringLiteral("99+");
    }
    void unreadBadgeText()
    {
        QFETCH(int, unread);
        QFETCH(QString, text);
        QCOMPARE(TopHubBar::badgeText(unread), text);
    }

    void profileInitial_data()
    {
        QTest::addColumn<std::optional<QString>>("userName");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("initial");
        const std::optional<QString> none;
        QTest::newRow("lower-case name") << std::optional<QString>("support") << none << "S";
        QTest::newRow("name before e-mail") << std::optional<QString>("ada") << std::optional<QString>("x@y") << "A";
        QTest::newRow("e-mail only") << none << std::optional<QString>("bob@example.com") << "B";
        QTest::newRow("neither") << none << none << "?";
        QTest::newRow("empty name wins") << std::optional<QString>("") << std::optional<QString>("x@y") << "";
        QTest::newRow("accented") << std::optional<QString>(QStringLiteral("\u00e9lise")) << none
                                  << QStringLiteral("\u00c9");
        QTest::newRow("combining mark stays whole")
            << std::optional<QString>(QStringLiteral("e\u0301mile")) << none << QStringLiteral("E\u0301");
    }
    void profileInitial()
    {
        QFETCH(std::optional<QString>, userName);
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, initial);
        QCOMPARE(TopHubBar::profileInitial(userName, email), initial);
    }

    // The profile button's ring stands out from its circle in both appearances, where one in the primary colour on
    // the circle's edge was lost in its fill.
    void profileButtonShowsItsFocus_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void profileButtonShowsItsFocus()
    {
        QFETCH(bool, dark);
        ProfileButton button;
        QorvTheme::forceAppearance(&button, dark ? Appearance::Dark : Appearance::Light);
        button.setInitial(QStringLiteral("D"));
        button.show();
        QVERIFY(QTest::qWaitForWindowActive(&button, TestWait::timeoutMs));
        // Just inside the circle's left edge, on its middle line.
        const auto edge = [&button] {
            const QImage shot = button.grab().toImage();
            QList<QColor> pixels;
            for (int x = button.width() / 2 - 10 + 1; x <= button.width() / 2 - 10 + 3; ++x)
                pixels << shot.pixelColor(x, button.height() / 2);
            return pixels;
        };
        button.clearFocus();
        QTRY_VERIFY(!button.hasFocus());
        const QList<QColor> unfocused = edge();
        button.setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button.hasFocus());
        const QList<QColor> focused = edge();
        double most = 1;
        for (qsizetype i = 0; i < focused.size(); ++i)
            most = std::max(most, Contrast::ratio(focused.at(i), unfocused.at(i)));
        QVERIFY2(most >= 3, qPrintable(QString::number(most)));
    }

    void tabsFollowTheShell()
    {
        Bar b;
        QVERIFY(b.bar.tab(NavItem::Inbox)->isSelected());
        b.bar.tab(NavItem::Gtm)->click();
        QCOMPARE(b.shell.nav(), NavItem::Gtm);
        QVERIFY(b.bar.tab(NavItem::Gtm)->isSelected());
        QVERIFY(!b.bar.tab(NavItem::Inbox)->isSelected());

        // With Settings open no tab is selected; the gear closes it again.
        b.bar.gear()->click();
        QVERIFY(b.shell.settings());
        for (const NavItem item : allNavItems())
            QVERIFY(!b.bar.tab(item)->isSelected());
        b.bar.gear()->click();
        QVERIFY(!b.shell.settings());
        QVERIFY(b.bar.tab(NavItem::Gtm)->isSelected());
    }

    void searchPillDoesNothing()
    {
        Bar b;
        b.shell.selectArea(NavItem::Ops);
        auto* pill = b.bar.findChild<QWidget*>(QStringLiteral("searchPill"));
        QVERIFY(pill);
        QTest::mouseClick(pill, Qt::LeftButton);
        QCOMPARE(b.shell.nav(), NavItem::Ops);
        QVERIFY(!b.shell.settings());
        QCOMPARE(pill->focusPolicy(), Qt::NoFocus);
    }

    void accountMenuWithoutWorkspaces()
    {
        Bar b;
        QCOMPARE(b.bar.accountButton()->initial(), QStringLiteral("S"));
        QCOMPARE(b.bar.accountButton()->toolTip(), QStringLiteral("support"));
        QMenu* menu = b.bar.accountMenu();
        QCOMPARE(actionTexts(menu), (QStringList { "support", "---", "Open Settings", "Sign Out" }));
        QVERIFY(!menu->actions().first()->isEnabled());
    }

    void accountMenuSwitchesWorkspace()
    {
        Bar b;
        b.webSync.setWorkspaces(
            { { "ws-a", "Alpha", "", "org-1", "Acme", "", true }, { "ws-b", "Beta", "", "org-1", "Acme", "", false } });
        b.webSync.selectWorkspace(QStringLiteral("ws-a"));
        QMenu* menu = b.bar.accountMenu();
        QCOMPARE(actionTexts(menu),
                 (QStringList { "support", "---", "Workspace", "---", "Open Settings", "Sign Out" }));
        QMenu* workspaces = menu->actions().at(2)->menu();
        QVERIFY(workspaces);
        // The entries are made when the submenu opens.
        QVERIFY(workspaces->actions().isEmpty());
        emit workspaces->aboutToShow();
        QCOMPARE(actionTexts(workspaces),
                 (QStringList { QStringLiteral("Acme \u00B7 Alpha"), QStringLiteral("Acme \u00B7 Beta") }));
        QVERIFY(!workspaces->actions().at(0)->icon().isNull());
        QVERIFY(workspaces->actions().at(1)->icon().isNull());

        workspaces->actions().at(1)->trigger();
        QCOMPARE(b.webSync.selectedWorkspaceId(), QStringLiteral("ws-b"));

        // Rebuilt on every opening, so the check mark follows the selection.
        workspaces = b.bar.accountMenu()->actions().at(2)->menu();
        emit workspaces->aboutToShow();
        QVERIFY(workspaces->actions().at(0)->icon().isNull());
        QVERIFY(!workspaces->actions().at(1)->icon().isNull());
    }

    void longWorkspaceListIsBoundedAndSearchable()
    {
        using namespace Qt::StringLiterals;
        Bar b;
        QList<WorkspaceRow> rows;
        for (int i = 0; i < 100000; ++i)
            rows.append({ u"ws-%1"_s.arg(i), u"Team %1"_s.arg(i), "", "org-1", "Acme", "", i == 0 });
        b.webSync.setWorkspaces(rows);
        auto* workspaces = qobject_cast<WorkspaceMenu*>(b.bar.accountMenu()->actions().at(2)->menu());
        QVERIFY(workspaces);
        emit workspaces->aboutToShow();
        QVERIFY(workspaces->searchField());
        QCOMPARE(workspaces->actions().size(), 1 + WorkspaceMenu::shownLimit);
        QCOMPARE(workspaces->actions().at(1)->text(), u"Acme \u00B7 Team 0"_s);

        workspaces->searchField()->setText(u"team 9999"_s);
        QCOMPARE(actionTexts(workspaces).mid(1),
                 (QStringList { u"Acme \u00B7 Team 9999"_s, u"Acme \u00B7 Team 99990"_s, u"Acme \u00B7 Team 99991"_s,
                                u"Acme \u00B7 Team 99992"_s, u"Acme \u00B7 Team 99993"_s, u"Acme \u00B7 Team 99994"_s,
                                u"Acme \u00B7 Team 99995"_s, u"Acme \u00B7 Team 99996"_s, u"Acme \u00B7 Team 99997"_s,
                                u"Acme \u00B7 Team 99998"_s, u"Acme \u00B7 Team 99999"_s }));
        workspaces->actions().at(1)->trigger();
        QCOMPARE(b.webSync.selectedWorkspaceId(), u"ws-9999"_s);
    }

    void openSettingsFromTheMenuLeavesItOpen()
    {
        Bar b;
        b.shell.selectArea(NavItem::Cx);
        const auto trigger = [&](const QString& text) {
            for (QAction* action : b.bar.accountMenu()->actions()) {
                if (action->text() == text)
                    action->trigger();
            }
        };
        trigger(QStringLiteral("Open Settings"));
        QVERIFY(b.shell.settings());
        QCOMPARE(b.shell.nav(), NavItem::Cx);
        trigger(QStringLiteral("Open Settings"));
        QVERIFY(b.shell.settings());

        trigger(QStringLiteral("Sign Out"));
        QVERIFY(!b.session.token());
    }
};

PAVONET_TEST_CLASS(TestTopHubBar)
#include "TestTopHubBar.moc"
