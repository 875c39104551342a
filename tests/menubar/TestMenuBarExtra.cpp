#include "TestRegistry.h"

#include "base/Scheduler.h"
#include "calendar/CalendarStore.h"
#include "calendar/CallRecorder.h"
#include "calendar/MeetingAutoRecorder.h"
#include "db/LocalDB.h"
#include "doubles/FakeSecretStore.h"
#include "engines/ApprovalsStore.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "menubar/MenuBarExtra.h"
#include "menubar/PavonetMenuBarView.h"
#include "menubar/ResourceMonitor.h"
#include "ui/GlassFrame.h"

#include <QtTest>

class TestMenuBarExtra final : public QObject
{
    Q_OBJECT

private slots:
    void panelIsAPopupOnThePopoverSurface()
    {
        FakeSecretStore secrets;
        Keychain keychain { secrets };
        EngineManager engine { std::make_unique<LocalDB>(), keychain, Scheduler::system() };
        CalendarStore calendar;
        ResourceMonitor resources;
        CallRecorder calls;
        MeetingAutoRecorder autoRecorder;
        ApprovalsStore approvals;
        MenuBarExtra extra({ nullptr, &engine, &calendar, &resources, &calls, &autoRecorder, &approvals, nullptr },
                           { &calendar, &engine, &resources, &calls, &autoRecorder, &approvals });

        QWidget* panel = extra.panel();
        QCOMPARE(extra.panel(), panel);
        QVERIFY(panel->windowFlags().testFlag(Qt::Popup));
        auto* surface = panel->findChild<GlassFrame*>();
        QVERIFY(surface);
        QCOMPARE(surface->kind(), GlassKind::Popover);
        QCOMPARE(surface->radius(), 18.0);
        QVERIFY(surface->findChild<PavonetMenuBarView*>());

        extra.togglePanel();
        QVERIFY(panel->isVisible());
        extra.togglePanel();
        QVERIFY(!panel->isVisible());
    }
};

PAVONET_TEST_CLASS(TestMenuBarExtra)
#include "TestMenuBarExtra.moc"
