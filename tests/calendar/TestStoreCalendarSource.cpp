#include "calendar/StoreCalendarSource.h"

#include "TestRegistry.h"
#include "calendar/CalendarStore.h"
#include "doubles/FakeCalendarBackend.h"
#include "doubles/ManualScheduler.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace TestStoreCalendarSourceFile {
namespace {
using namespace Qt::StringLiterals;
constexpr qint64 now = 1'700'000'000'000;

CalendarEntry entry(const QString& id, const QString& calendar)
{
    CalendarEntry e;
    e.id = id;
    e.title = id;
    e.start = QDateTime::fromMSecsSinceEpoch(now + 3'600'000);
    e.end = QDateTime::fromMSecsSinceEpoch(now + 5'400'000);
    e.calendarTitle = calendar;
    return e;
}
} // namespace

class TestStoreCalendarSource final : public QObject
{
    Q_OBJECT

private slots:
    void followsTheCalendarStoreThroughRefusalGrantAndToggle()
    {
        QSettings().remove(CalendarStore::excludedCalendarsKey);
        ManualScheduler scheduler { now };
        auto fake = std::make_unique<FakeCalendarBackend>();
        FakeCalendarBackend* backend = fake.get();
        backend->status = CalendarBackend::Authorization::NotDetermined;
        backend->answer = { false, QString() };
        backend->entries = { entry(u"a"_s, u"Work"_s), entry(u"b"_s, u"Work"_s), entry(u"c"_s, u"Work"_s),
                             entry(u"d"_s, u"Home"_s) };
        CalendarStore store(std::move(fake), scheduler);
        StoreCalendarSource source(&store);
        QSignalSpy changed(&source, &CalendarSource::changed);
        QCOMPARE(source.access(), CalendarSource::Access::Unknown);

        source.requestAccess();
        QTRY_COMPARE(source.access(), CalendarSource::Access::Denied);
        QVERIFY(source.lastError().has_value());
        QVERIFY(!changed.isEmpty());

        backend->answer = { true, QString() };
        source.requestAccess();
        QTRY_COMPARE(source.access(), CalendarSource::Access::Granted);
        QTRY_COMPARE(source.eventCount(), 4);
        QCOMPARE(source.lastError(), std::nullopt);
        QCOMPARE(source.calendarNames(), (QStringList { u"Home"_s, u"Work"_s }));
        // One list per read of the calendar, the store's, for every reader: none sorts the events again.
        const std::shared_ptr<const UpcomingEvents> list = store.upcoming();
        QCOMPARE(source.upcoming().get(), list.get());
        store.refresh();
        QTRY_VERIFY(source.upcoming().get() != list.get());
        QCOMPARE(source.upcoming()->events(), list->events());

        changed.clear();
        source.toggleCalendar(u"Work"_s);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!source.isCalendarIncluded(u"Work"_s));
        QVERIFY(source.isCalendarIncluded(u"Home"_s));
        // Hidden calendars still count: the mirror keeps every calendar.
        QCOMPARE(source.eventCount(), 4);
        QVERIFY(!source.sourceDescription().isEmpty());
    }
};

PAVONET_TEST_CLASS(TestStoreCalendarSource)
} // namespace TestStoreCalendarSourceFile
#include "TestStoreCalendarSource.moc"
