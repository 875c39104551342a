#include "menubar/PavonetMenuBarView.h"

#include "TestRegistry.h"
#include "base/AppNotifications.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuTab.h"
#include "menubar/WorkConsoleShortcuts.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestPavonetMenuBarView final : public QObject
{
    Q_OBJECT

private slots:
    void tabsAreTheFiveTitlesExactly()
    {
        QStringList titles;
        for (const MenuTab tab : allMenuTabs())
            titles << menuTabTitle(tab);
        QCOMPARE(titles, (QStringList { u"Now"_s, u"Approvals"_s, u"RAM"_s, u"Calendar"_s, u"Calls"_s }));
        QCOMPARE(menuTabFromTitle(u"RAM"_s), std::optional<MenuTab>(MenuTab::Ram));
        for (const QString& text : { u"ram"_s, u" RAM"_s, u"RAM "_s, QString() })
            QCOMPARE(menuTabFromTitle(text), std::nullopt);
    }

    void panelStartsOnNowAndShowsEachTab()
    {
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr });
        QCOMPARE(view.state().tab(), MenuTab::Now);
        auto* tabs = view.findChildren<QStackedWidget*>().constFirst()->findChild<QStackedWidget*>();
        QVERIFY(tabs);
        const QStringList pages { u"nowTab"_s, u"approvalsTab"_s, u"ramTab"_s, u"calendarTab"_s, u"callsTab"_s };
        for (const MenuTab tab : allMenuTabs()) {
            view.findChild<QPushButton*>(u"tab_"_s + menuTabTitle(tab))->click();
            QCOMPARE(view.state().tab(), tab);
            QVERIFY(tabs->currentWidget()->findChild<QWidget*>(pages.at(int(tab))));
        }
    }

    void confirmationAndContactSheetFollowThePanelState()
    {
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr });
        view.show();
        QWidget* confirmation = view.findChild<QWidget*>(u"terminateConfirmation"_s);
        QVERIFY(!confirmation->isVisible());
        ResourceProcessRow row;
        row.pid = 12345;
        row.rssKB = 2000;
        row.command = u"/usr/bin/node"_s;
        view.state().setPendingTerminate(row);
        QVERIFY(confirmation->isVisible());
        QCOMPARE(view.findChild<QLabel*>(u"terminateMessage"_s)->text(),
                 u"PID 12345 \u00B7 2 MB. Use this only for apps you recognize."_s);
        QCOMPARE(view.findChild<QPushButton*>(u"terminateButton"_s)->text(), u"Terminate node"_s);
        view.findChild<QPushButton*>(u"cancelTerminateButton"_s)->click();
        QVERIFY(!view.state().pendingTerminate());
        QVERIFY(!confirmation->isVisible());
        // Closing the panel dismisses a waiting confirmation.
        view.state().setPendingTerminate(row);
        view.hide();
        QVERIFY(!view.state().pendingTerminate());
        view.show();

        auto* pages = view.findChildren<QStackedWidget*>().constFirst();
        CRMUpdateProposalRow proposal;
        proposal.id = u"p1"_s;
        proposal.title = u"Link contact, then add note"_s;
        view.state().openContactLink(proposal);
        QCOMPARE(pages->currentWidget()->objectName(), u"contactLinkSheet"_s);
        QVERIFY(view.findChild<QLabel*>(u"emptyText"_s));
        view.state().setContactSearch(u"ann"_s);
        view.findChild<QToolButton*>(u"closeButton"_s)->click();
        QVERIFY(!view.state().linkingProposal());
        QVERIFY(view.state().contactSearch().isEmpty());
        QVERIFY(pages->currentWidget()->objectName() != u"contactLinkSheet"_s);
    }

    void consoleShortcutsChooseTheModuleThenAskForTheWindow()
    {
        QSettings().setValue(u"qorv.jex.module"_s, u"flows"_s);
        QStringList events;
        QObject context;
        connect(AppNotifications::instance(), &AppNotifications::posted, &context,
                [&events](const QString& name, const QVariant& object) {
                    if (name == NotificationName::openWorkConsole)
                        events << u"posted "_s + object.toString();
                });
        for (const QString& area : { u"inbox"_s, u"ops"_s, u"jex"_s }) {
            WorkConsoleShortcuts::open(area, [&events, area] {
                events << u"opened on "_s + QSettings().value(u"qorv.selectedNav"_s).toString();
            });
        }
        QCOMPARE(events,
                 (QStringList { u"opened on inbox"_s, u"posted inbox"_s, u"opened on ops"_s, u"posted ops"_s,
                                u"opened on jex"_s, u"posted jex"_s }));
        QCOMPARE(QSettings().value(u"qorv.ops.module"_s).toString(), u"terminalChat"_s);
        QCOMPARE(QSettings().value(u"qorv.jex.module"_s).toString(), u"console"_s);
        QVERIFY(!WorkConsoleShortcuts::moduleChoice(u"dev"_s));

        // The panel's button forwards the request for the main window.
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr });
        QSignalSpy requested(&view, &PavonetMenuBarView::openMainWindowRequested);
        view.findChild<QPushButton*>(u"consoleButton_gtm"_s)->click();
        QCOMPARE(requested.size(), 1);
        QCOMPARE(QSettings().value(u"qorv.gtm.module"_s).toString(), u"terminalChat"_s);
    }
};

PAVONET_TEST_CLASS(TestPavonetMenuBarView)
#include "TestPavonetMenuBarView.moc"
