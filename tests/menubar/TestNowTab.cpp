#include "menubar/NowTab.h"

#include "TestRegistry.h"
#include "calendar/CalendarSource.h"
#include "calendar/CalendarStore.h"
#include "calendar/CallRecorder.h"
#include "calendar/MeetingAutoRecorder.h"
#include "calendar/StoreCalendarSource.h"
#include "db/CalendarQueries.h"
#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "doubles/FakeCalendarBackend.h"
#include "doubles/UserPointer.h"
#include "engines/EngineFixture.h"
#include "menubar/CallStatusSource.h"
#include "menubar/DictationSwitch.h"
#include "menubar/DrawnRows.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuBarStatusReader.h"
#include "menubar/NowTabController.h"
#include "menubar/PavonetMenuBarView.h"
#include "menubar/RecorderCallStatus.h"
#include "ui/AccessibleNames.h"
#include "ui/QorvTheme.h"
#include "ui/SinglePress.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace TestNowTabFile {
namespace {
using namespace Qt::StringLiterals;

// The calendar as the test sets it; a link makes the event joinable.
class ScriptedCalendar final : public CalendarSource
{
public:
    Access access() const override { return m_access; }
    std::optional<QString> lastError() const override { return m_lastError; }
    std::shared_ptr<const UpcomingEvents> upcoming() const override { return m_upcoming; }
    QStringList excludedCalendars() const override { return {}; }
    void toggleCalendar(const QString&) override { }
    void refresh() override { }
    void requestAccess() override { ++accessRequests; }
    bool canOpenCalendarApp() const override { return false; }
    void openCalendarApp() override { }
    std::optional<QUrl> meetingURL(const CalEvent& event) const override
    {
        if (event.location.startsWith(u"https://"_s))
            return QUrl(event.location);
        return std::nullopt;
    }

    void set(Access access, std::optional<QString> lastError, QList<CalEvent> events)
    {
        m_access = access;
        m_lastError = std::move(lastError);
        m_upcoming = UpcomingEvents::make(std::move(events));
        emit changed();
    }

    int accessRequests = 0;

private:
    Access m_access = Access::Unknown;
    std::optional<QString> m_lastError;
    std::shared_ptr<const UpcomingEvents> m_upcoming = UpcomingEvents::none();
};

// A recorder that can be controlled, recording or not as the test says.
class ScriptedCalls final : public CallStatusSource
{
public:
    Phase phase() const override { return recording ? Phase::Recording : Phase::Idle; }
    QString statusText() const override { return u"Recording to disk."_s; }
    bool systemAudioEnabled() const override { return false; }
    QString systemAudioStatus() const override { return u"System audio capture is off."_s; }
    bool autoRecordEnabled() const override { return false; }
    QString autoRecordStatus() const override { return u"Auto-record is off."_s; }
    void refresh() override { }
    bool canControl() const override { return true; }
    bool isRecording() const override { return recording; }
    QString activeTitle() const override { return title; }
    double elapsed() const override { return seconds; }
    void startRecording(const QString& name) override { started << name; }
    void stopRecording() override { ++stops; }
    CallRecordingRuleRow autoRecordRule() const override { return rule; }
    // Kept without a word, as a store whose notice has not come yet.
    void setStartLeadSeconds(int lead) override { rule.startLeadSeconds = lead; }
    // Only the Auto-Record card asks: how often tells how often that card was read.
    QString matchedEventTitle() const override
    {
        ++autoRecordBuilds;
        return {};
    }

    bool recording = false;
    CallRecordingRuleRow rule;
    mutable int autoRecordBuilds = 0;
    QString title;
    double seconds = 75.4;
    QStringList started;
    int stops = 0;
};

// Dictation that publishes its switch only when told to, as the real one does after applying it.
class ScriptedDictation final : public DictationSwitch
{
public:
    bool isEnabled() const override { return enabled; }
    QString selectedLanguageShortName() const override { return u"English"_s; }
    void setEnabled(bool on) override { asked << on; }

    bool enabled = false;
    QList<bool> asked;
};

CalEvent meeting(const QString& location = {})
{
    CalEvent event;
    event.id = u"ev-1"_s;
    event.title = u"Weekly sync"_s;
    event.start = QDateTime::currentDateTime().addSecs(1800);
    event.end = event.start.addSecs(1800);
    event.calendar = u"Work"_s;
    event.location = location;
    event.attendees = 3;
    event.attendeeDetails = { { u"Me"_s, u"me@x.io"_s, true }, { u""_s, u"ann@acme.com"_s, false } };
    return event;
}

QStringList texts(QWidget* root)
{
    QStringList all;
    for (QLabel* label : root->findChildren<QLabel*>())
        all << label->text();
    return all;
}

QWidget* card(QWidget* root, const QString& name)
{
    return root->findChild<QWidget*>(name);
}

QScrollArea* scrollAreaOf(QWidget* tab)
{
    QWidget* parent = tab->parentWidget();
    while (parent && !qobject_cast<QScrollArea*>(parent))
        parent = parent->parentWidget();
    return qobject_cast<QScrollArea*>(parent);
}

// Lets the tab's coalesced refresh run.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
} // namespace

class TestNowTab final : public QObject
{
    Q_OBJECT

private slots:
    void nextMeetingCardFollowsAccessThenTheMeeting()
    {
        ScriptedCalendar calendar;
        ScriptedCalls calls;
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr },
                                { &calendar, &calls, nullptr });
        auto* now = view.findChild<NowTab*>();
        now->refresh();
        QVERIFY(texts(card(now, u"nextMeetingCard"_s)).contains(u"Connect the calendar to show meetings here."_s));
        QVERIFY(texts(card(now, u"nextMeetingCard"_s)).contains(u"No event"_s));
        now->findChild<QPushButton*>(u"connectCalendarButton"_s)->click();
        QCOMPARE(calendar.accessRequests, 1);

        calendar.set(CalendarSource::Access::Denied, std::nullopt, {});
        now->refresh();
        QVERIFY(texts(card(now, u"nextMeetingCard"_s)).contains(u"Calendar access is denied."_s));

        // A mirrored meeting shows even while access is denied; without a link Record is the only prominent button.
        calendar.set(CalendarSource::Access::Denied, std::nullopt, { meeting() });
        now->refresh();
        QWidget* details = now->findChild<QWidget*>(u"meetingDetails"_s);
        QVERIFY(details);
        QVERIFY(!now->findChild<QPushButton*>(u"joinButton"_s));
        QVERIFY(texts(details).contains(u"ann@acme.com"_s));
        QCOMPARE(now->findChild<QLabel*>(u"attendeeChip"_s)->text(), u"3"_s);
        QPushButton* record = now->findChild<QPushButton*>(u"meetingRecordButton"_s);
        QVERIFY(record->isDefault());
        record->click();
        QCOMPARE(calls.started, QStringList { u"Weekly sync"_s });
        QCOMPARE(view.state().tab(), MenuTab::Calls);

        calendar.set(CalendarSource::Access::Granted, std::nullopt, { meeting(u"https://meet.example/abc"_s) });
        now->refresh();
        QVERIFY(now->findChild<QPushButton*>(u"joinButton"_s));
        QVERIFY(!now->findChild<QPushButton*>(u"meetingRecordButton"_s)->isDefault());
    }

    void bannerShowsOnEveryTabButNow()
    {
        ScriptedCalendar calendar;
        ScriptedCalls calls;
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr },
                                { &calendar, &calls, nullptr });
        view.show();
        calendar.set(CalendarSource::Access::Granted, std::nullopt, { meeting(u"https://meet.example/abc"_s) });
        const auto bannerShown = [&view] {
            const QWidget* banner = view.findChild<QWidget*>(u"meetingBanner"_s);
            return banner && banner->isVisible();
        };
        const QWidget* strip = view.findChild<QWidget*>(u"tabStrip"_s);
        // On Now the banner is hidden, but its height is kept while the meeting is near.
        QTRY_VERIFY(view.findChild<QWidget*>(u"meetingBanner"_s));
        QVERIFY(!bannerShown());
        // The layout settles on the next turns of the event loop.
        QTest::qWait(50);
        const int stripTop = strip->mapTo(&view, QPoint(0, 0)).y();
        view.state().setTab(MenuTab::Calendar);
        QTRY_VERIFY(bannerShown());
        QWidget* banner = view.findChild<QWidget*>(u"meetingBanner"_s);
        QCOMPARE(banner->toolTip(), u"Join Weekly sync"_s);
        QCOMPARE(view.findChild<QLabel*>(u"bannerTitle"_s)->text(), u"Weekly sync \u00B7 click to join"_s);
        QCOMPARE(strip->mapTo(&view, QPoint(0, 0)).y(), stripTop);
        view.state().setTab(MenuTab::Now);
        QTRY_VERIFY(!bannerShown());
        QCOMPARE(strip->mapTo(&view, QPoint(0, 0)).y(), stripTop);
    }

    void recordingCardShowsTheRunningCall()
    {
        ScriptedCalendar calendar;
        ScriptedCalls calls;
        calls.recording = true;
        calls.title = u"Weekly sync"_s;
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr },
                                { &calendar, &calls, nullptr });
        auto* now = view.findChild<NowTab*>();
        QWidget* recording = card(now, u"recordingCard"_s);
        QVERIFY(texts(recording).contains(u"01:15 \u00B7 Weekly sync"_s));
        QVERIFY(texts(recording).contains(u"Recording"_s));
        QVERIFY(!recording->findChild<QCheckBox*>(u"systemAudioSwitch"_s)->isEnabled());
        QVERIFY(recording->findChild<QPushButton*>(u"cancelRecordingButton"_s));
        recording->findChild<QPushButton*>(u"recordButton"_s)->click();
        QCOMPARE(calls.stops, 1);
        // The card's own button leaves the tab alone.
        QCOMPARE(view.state().tab(), MenuTab::Now);

        calls.recording = false;
        now->refresh();
        recording = card(now, u"recordingCard"_s);
        QVERIFY(texts(recording).contains(u"Manual mic recording"_s));
        QVERIFY(!recording->findChild<QPushButton*>(u"cancelRecordingButton"_s));
        recording->findChild<QPushButton*>(u"recordButton"_s)->click();
        QCOMPARE(calls.started, QStringList { u"Manual recording"_s });
        QVERIFY(texts(card(now, u"autoRecordCard"_s)).contains(u"Start 1m before"_s));
        QVERIFY(texts(card(now, u"autoRecordCard"_s)).contains(u"Stop 2m after"_s));
    }

    // Each click of a double click on a stepper steps, from the rule as it stands rather than as the card drew it.
    void aDoubleClickOnAStepperStepsTwice()
    {
        SinglePress::install();
        ScriptedCalendar calendar;
        ScriptedCalls calls;
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr },
                                { &calendar, &calls, nullptr });
        view.resize(view.sizeHint());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        auto* now = view.findChild<NowTab*>();
        auto* up = card(now, u"autoRecordCard"_s)->findChild<QPushButton*>(u"leadUp"_s);
        scrollAreaOf(now)->ensureWidgetVisible(up);
        UserPointer::over(up).doubleClick();
        QCOMPARE(calls.rule.startLeadSeconds, 180);
    }

    void todayAndInboxCardsShowWhatTheDatabaseHolds()
    {
        EngineFixture f;
        f.database.engineExec(u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, title, "
                              "external_id, unread, last_ts, muted) VALUES "
                              "('c1', 'local', 'WHATSAPP', 'a', 'Ann', 'x1', 12, 30, 0),"
                              "('c2', 'local', 'EMAIL', 'a', 'Bo', 'x2', 0, 20, 0),"
                              "('c3', 'local', 'SLACK', 'a', 'Cy', 'x3', 0, 10, 0);"_s);
        QVERIFY(DraftQueries(f.database.db()).queueDraft(u"c2"_s, u"Hello"_s, u"test"_s).ok());
        f.dispatcher.refreshDrafts();
        PavonetMenuBarView view({ nullptr, &f.manager, &f.dispatcher, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &f.database.db(), nullptr, nullptr });
        auto* now = view.findChild<NowTab*>();
        view.nowController()->refresh();
        QTRY_COMPARE(view.nowController()->glanceRows().size(), 3);
        now->refresh();

        QWidget* inbox = card(now, u"inboxCard"_s);
        QCOMPARE(inbox->findChildren<QWidget*>(u"glanceRow"_s).size(), 3);
        QCOMPARE(inbox->findChildren<QLabel*>(u"unreadBadge"_s).size(), 1);
        QCOMPARE(inbox->findChildren<QLabel*>(u"unreadBadge"_s).first()->text(), u"12"_s);
        QVERIFY(texts(inbox).contains(u"Email \u00B7 No text yet"_s));
        QCOMPARE(inbox->findChildren<QPushButton*>(u"draftButton"_s).size(), 3);

        QWidget* today = card(now, u"todayCard"_s);
        QVERIFY(texts(today).contains(u"No meetings today"_s));
        QWidget* approvals = today->findChild<QWidget*>(u"approvalsLine"_s);
        QVERIFY(texts(approvals).contains(u"1 waiting for your approval"_s));
        QTest::mouseClick(approvals, Qt::LeftButton);
        QCOMPARE(view.state().tab(), MenuTab::Approvals);
        QVERIFY(texts(card(now, u"crmQueueCard"_s)).contains(u"1 pending"_s));
    }

    // The panel was mouse-only: its rows took no focus, showed none and had no name, and arrows did nothing.
    void thePanelIsWalkedAndUsedFromTheKeyboard()
    {
        AccessibleNames::install();
        EngineFixture f;
        f.database.engineExec(u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, title, "
                              "external_id, unread, last_ts, muted) VALUES "
                              "('c1', 'local', 'WHATSAPP', 'a', 'Ann', 'x1', 2, 30, 0);"_s);
        QVERIFY(DraftQueries(f.database.db()).queueDraft(u"c1"_s, u"Hello"_s, u"test"_s).ok());
        f.dispatcher.refreshDrafts();
        PavonetMenuBarView view({ nullptr, &f.manager, &f.dispatcher, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &f.database.db(), nullptr, nullptr });
        view.nowController()->refresh();
        QTRY_COMPARE(view.nowController()->glanceRows().size(), 1);
        view.findChild<NowTab*>()->refresh();
        view.resize(view.sizeHint());
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view, TestWait::timeoutMs));

        auto* now = view.findChild<QPushButton*>(u"tab_Now"_s);
        now->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(view.state().tab(), MenuTab::Approvals);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(view.state().tab(), MenuTab::Now);
        QCOMPARE(QApplication::focusWidget(), now);

        // Down walks the rows of the tab, each a named button a screen reader lists.
        QStringList walked;
        QWidget* approvals = nullptr;
        for (int step = 0; step < 30; ++step) {
            QWidget* before = QApplication::focusWidget();
            QTest::keyClick(before, Qt::Key_Down);
            QWidget* at = QApplication::focusWidget();
            if (at == before)
                break;
            QVERIFY(view.isAncestorOf(at));
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(at);
            QVERIFY2(node && !node->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(at->objectName() + u" "_s + QString::fromLatin1(at->metaObject()->className())));
            walked << at->objectName();
            if (at->objectName() == u"approvalsLine"_s)
                approvals = at;
        }
        QVERIFY2(walked.contains(u"glanceOpen"_s), qPrintable(walked.join(u", "_s)));
        QVERIFY(approvals);
        QCOMPARE(QAccessible::queryAccessibleInterface(approvals)->role(), QAccessible::Button);

        // The focused row shows a ring in the primary colour.
        const QImage ringed = approvals->grab().toImage();
        const QColor primary = QorvTheme::primary().resolve(QorvTheme::appearanceOf(approvals));
        bool ring = false;
        for (int x = 0; x < ringed.width() && !ring; ++x)
            ring = ringed.pixelColor(x, ringed.height() / 2) == primary;
        QVERIFY(ring);

        // Enter on a row acts as its click.
        approvals->setFocus(Qt::TabFocusReason);
        QTest::keyClick(approvals, Qt::Key_Return);
        QCOMPARE(view.state().tab(), MenuTab::Approvals);
    }

    void realStoresFeedTheLineTheBannerAndTheCards()
    {
        ManualScheduler scheduler { QDateTime::currentMSecsSinceEpoch() };
        auto backend = std::make_unique<FakeCalendarBackend>();
        CalendarEntry entry;
        entry.id = u"e1"_s;
        entry.title = u"Acme sync"_s;
        entry.start = QDateTime::currentDateTime().addSecs(1800);
        entry.end = entry.start->addSecs(1800);
        entry.calendarTitle = u"Work"_s;
        entry.location = u"https://meet.example.com/acme"_s;
        entry.participants = { { u"Ann"_s, u"mailto:ann@acme.com"_s, false } };
        backend->entries = { entry };
        CalendarStore store(std::move(backend), scheduler);
        CallRecorder calls;
        MeetingAutoRecorder autoRecorder;
        StoreCalendarSource calendar(&store);
        RecorderCallStatus recorder(&calls, &autoRecorder);
        calendar.refresh();
        QTRY_COMPARE(calendar.events().size(), 1);
        QCOMPARE(calendar.access(), CalendarSource::Access::Granted);

        const MenuBarStatus status
            = MenuBarStatusReader::read({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &calendar, &recorder },
                                        QDateTime::currentDateTime());
        QVERIFY(status.nextMeeting);
        QCOMPARE(status.nextMeeting->title, u"Acme sync"_s);
        QVERIFY(status.labelText().endsWith(status.nextMeeting->compactTitle));

        PavonetMenuBarView view({ nullptr, nullptr, nullptr, &store, nullptr, &calls, &autoRecorder, nullptr, nullptr,
                                  nullptr, nullptr, nullptr },
                                { &calendar, &recorder, nullptr });
        view.show();
        view.state().setTab(MenuTab::Calls);
        QTRY_VERIFY(view.findChild<QWidget*>(u"meetingBanner"_s));
        QCOMPARE(view.findChild<QWidget*>(u"meetingBanner"_s)->toolTip(), u"Join Acme sync"_s);
        auto* now = view.findChild<NowTab*>();
        now->refresh();
        QVERIFY(now->findChild<QPushButton*>(u"joinButton"_s));
        QVERIFY(now->findChild<QPushButton*>(u"recordButton"_s)->isEnabled());
        QVERIFY(texts(card(now, u"autoRecordCard"_s)).contains(u"Start 1m before"_s));
    }

    void headerQuitsOpensAndHidesQuickCaptureWithoutOne()
    {
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr });
        QCOMPARE(view.findChild<QLabel*>(u"headerSubtitle"_s)->text(), u"0 engines running"_s);
        QSignalSpy quit(&view, &PavonetMenuBarView::quitRequested);
        QSignalSpy open(&view, &PavonetMenuBarView::openMainWindowRequested);
        view.findChild<QAbstractButton*>(u"quitButton"_s)->click();
        view.findChild<QAbstractButton*>(u"openButton"_s)->click();
        QCOMPARE(quit.size(), 1);
        QCOMPARE(open.size(), 1);
        QWidget* quickCapture = view.findChild<QWidget*>(u"quickCaptureButton"_s);
        QVERIFY(quickCapture->isHidden());
        int toggles = 0;
        view.setQuickCapture([&toggles] { ++toggles; });
        QVERIFY(!quickCapture->isHidden());
        view.findChild<QAbstractButton*>(u"quickCaptureButton"_s)->click();
        QCOMPARE(toggles, 1);
        QVERIFY(!view.findChild<QCheckBox*>(u"dictationSwitch"_s)->isEnabled());
    }

    void cardsStayWhereTheyAreAcrossATickAndARunningCall()
    {
        ScriptedCalendar calendar;
        ScriptedCalls calls;
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr },
                                { &calendar, &calls, nullptr });
        calendar.set(CalendarSource::Access::Granted, std::nullopt, { meeting(u"https://meet.example/abc"_s) });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        auto* now = view.findChild<NowTab*>();
        QScrollBar* bar = scrollAreaOf(now)->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() - 40);
        const int position = bar->value();
        // Every card as drawn: a card drawn again is a new widget.
        const auto drawnCards = [now] {
            QList<QPointer<QWidget>> cards;
            for (const QString& name :
                 { u"todayCard"_s, u"nextMeetingCard"_s, u"inboxCard"_s, u"recordingCard"_s, u"autoRecordCard"_s,
                   u"crmQueueCard"_s, u"agentsCard"_s, u"workConsoleCard"_s, u"engineCard"_s })
                cards << drawnRows(now, name);
            return cards;
        };
        const QList<QPointer<QWidget>> first = drawnCards();
        QCOMPARE(first.size(), 9);

        // The tick reads again: only the meeting's countdown moves, in its label; no card is drawn again.
        const QString countdown = card(now, u"nextMeetingCard"_s)->findChild<QLabel*>(u"cardAccessory"_s)->text();
        view.state().setNow(QDateTime::currentDateTime().addSecs(120));
        settle();
        QCOMPARE(drawnCards(), first);
        QVERIFY(card(now, u"nextMeetingCard"_s)->findChild<QLabel*>(u"cardAccessory"_s)->text() != countdown);
        QCOMPARE(bar->value(), position);

        // A call starts: its card and the meeting's Record button show it.
        calls.recording = true;
        calls.title = u"Weekly sync"_s;
        emit calls.changed();
        settle();
        const QList<QPointer<QWidget>> calling = drawnCards();
        QPointer<QPushButton> stop = card(now, u"recordingCard"_s)->findChild<QPushButton*>(u"recordButton"_s);
        QCOMPARE(stop->text(), u"Stop"_s);
        for (int i : { 0, 2, 4, 5, 6, 7, 8 })
            QCOMPARE(calling.at(i), first.at(i));

        // While it runs, its clock moves in its label, several times a second: no card is drawn again.
        for (double seconds : { 75.7, 76.0, 76.3 }) {
            calls.seconds = seconds;
            emit calls.changed();
            settle();
        }
        QCOMPARE(drawnCards(), calling);
        QCOMPARE(card(now, u"recordingCard"_s)->findChild<QLabel*>(u"recordingClock"_s)->text(),
                 u"01:16 \u00B7 Weekly sync"_s);
        QCOMPARE(bar->value(), position);
        stop->click();
        QCOMPARE(calls.stops, 1);
    }

    void aChangeBuildsOnlyTheCardsThatReadIt()
    {
        ScriptedCalendar calendar;
        ScriptedCalls calls;
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr },
                                { &calendar, &calls, nullptr });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        auto* now = view.findChild<NowTab*>();
        settle();
        QVERIFY(calls.autoRecordBuilds > 0);

        // The calendar and the meeting brief are read by other cards: Auto-Record is not read for them.
        const int builds = calls.autoRecordBuilds;
        calendar.set(CalendarSource::Access::Granted, std::nullopt, { meeting() });
        emit view.state().meetingPrepChanged();
        settle();
        QCOMPARE(calls.autoRecordBuilds, builds);
        QVERIFY(texts(card(now, u"nextMeetingCard"_s)).contains(u"Weekly sync"_s));

        // The recorder's change is its own.
        emit calls.changed();
        settle();
        QCOMPARE(calls.autoRecordBuilds, builds + 1);
    }

    void cardsFitThePanelWithLongTexts()
    {
        ScriptedCalendar calendar;
        ScriptedCalls calls;
        calls.recording = true;
        calls.title = u"Quarterly planning with the whole extended leadership group and every regional lead"_s;
        CalEvent long_ = meeting(u"https://meet.example/a-very-long-meeting-link-that-goes-on-and-on-and-on"_s);
        long_.title = u"Quarterly planning with the whole extended leadership group, every regional lead and "
                      "Supercalifragilisticexpialidocious-Consolidated-Holdings"_s;
        long_.calendar = u"A calendar with a rather long name shared by the team"_s;
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr },
                                { &calendar, &calls, nullptr });
        calendar.set(CalendarSource::Access::Granted, std::nullopt, { long_ });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        auto* now = view.findChild<NowTab*>();
        QScrollArea* area = scrollAreaOf(now);
        settle();
        QTRY_VERIFY(now->width() <= area->viewport()->width());
        for (const QWidget* shown : now->findChildren<QWidget*>()) {
            if (!shown->isVisibleTo(now) || shown->width() == 0)
                continue;
            const QRect inTab(shown->mapTo(now, QPoint(0, 0)), shown->size());
            QVERIFY2(inTab.left() >= 0 && inTab.right() < now->width() - 6,
                     qPrintable(shown->objectName() + u" "_s + QString::fromLatin1(shown->metaObject()->className())
                                + u" reaches "_s + QString::number(inTab.right())));
        }
        // The whole title is kept; what is drawn is cut to the card.
        QVERIFY(texts(card(now, u"recordingCard"_s)).contains(u"01:15 \u00B7 "_s + calls.title));
    }

    void todayCardCountsTheMeetingsTheCalendarBrings()
    {
        EngineFixture f;
        ScriptedCalendar calendar;
        ScriptedCalls calls;
        PavonetMenuBarView view({ nullptr, &f.manager, &f.dispatcher, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &f.database.db(), nullptr, nullptr },
                                { &calendar, &calls, nullptr });
        view.show();
        auto* now = view.findChild<NowTab*>();
        QTRY_VERIFY(texts(card(now, u"todayCard"_s)).contains(u"No meetings today"_s));

        // The calendar writes its mirror, then says it changed.
        CalEvent event = meeting();
        event.start = QDateTime::currentDateTime();
        event.end = event.start.addSecs(1800);
        QVERIFY(CalendarQueries(f.database.db()).replaceCalendarEvents({ event }).ok());
        calendar.set(CalendarSource::Access::Granted, std::nullopt, { event });
        QTRY_VERIFY(!texts(card(now, u"todayCard"_s)).filter(QRegularExpression(u"^1 meeting( |$)"_s)).isEmpty());
    }

    void dictationRowFollowsThePublishedSwitch()
    {
        ScriptedCalendar calendar;
        ScriptedCalls calls;
        ScriptedDictation dictation;
        PavonetMenuBarView view({ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr },
                                { &calendar, &calls, &dictation });
        view.show();
        QCOMPARE(view.findChild<QLabel*>(u"dictationDetail"_s)->text(), u"Hotkey Ctrl+Alt+D \u00B7 English"_s);
        auto* toggle = view.findChild<QCheckBox*>(u"dictationSwitch"_s);
        toggle->click();
        QCOMPARE(dictation.asked, QList<bool> { true });
        QVERIFY(!toggle->isChecked());
        dictation.enabled = true;
        emit dictation.changed();
        QTRY_VERIFY(toggle->isChecked());
    }
};

PAVONET_TEST_CLASS(TestNowTab)
} // namespace TestNowTabFile
#include "TestNowTab.moc"
