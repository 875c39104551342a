#include "settings/CalendarCards.h"
#include "settings/VoiceCards.h"

#include "SettingsFixture.h"
#include "TestRegistry.h"
#include "calendar/CalendarSource.h"
#include "settings/BridgeRow.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsView.h"
#include "settings/VoiceSource.h"
#include "ui/Divider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace TestVoiceAndCalendarCardsFile {
namespace {
using namespace Qt::StringLiterals;

// The speech services as the voice card sees them, with what it was asked.
class FakeVoice final : public VoiceSource
{
public:
    bool supportsOnDeviceWork() const override { return supported; }
    QString statusText() const override { return u"On-device speech needs its model installed."_s; }
    bool working() const override { return busy; }
    std::optional<QString> failure() const override { return failed; }
    QList<Language> languages() const override { return list; }
    void refreshLanguages() override { ++refreshes; }
    bool dictationEnabled() const override { return enabled; }
    void setDictationEnabled(bool on) override
    {
        enabled = on;
        emit changed();
    }
    QString selectedLanguageId() const override { return selected; }
    void setLanguage(const QString& id) override
    {
        chosen << id;
        selected = id;
        emit changed();
    }

    bool supported = true;
    bool busy = false;
    std::optional<QString> failed;
    QList<Language> list;
    int refreshes = 0;
    bool enabled = false;
    QString selected = u"system"_s;
    QStringList chosen;
};

class FakeCalendar final : public CalendarSource
{
public:
    Access access() const override { return state; }
    std::shared_ptr<const UpcomingEvents> upcoming() const override { return UpcomingEvents::none(); }
    qsizetype eventCount() const override { return eventTotal; }
    std::optional<QString> lastError() const override { return error; }
    QStringList calendarNames() const override { return names; }
    QStringList excludedCalendars() const override { return excluded; }
    void refresh() override { }
    void toggleCalendar(const QString& name) override
    {
        if (!excluded.removeOne(name))
            excluded << name;
        emit changed();
    }
    void requestAccess() override { ++requests; }
    QString sourceDescription() const override { return description; }

    Access state = Access::Unknown;
    qsizetype eventTotal = 0;
    std::optional<QString> error;
    QStringList names;
    QStringList excluded;
    int requests = 0;
    QString description = u"~/.local/share/calendars"_s;
};

QStringList texts(QWidget* root)
{
    QStringList all;
    for (const QLabel* label : root->findChildren<QLabel*>())
        all << label->text();
    return all;
}
} // namespace

class TestVoiceAndCalendarCards final : public QObject
{
    Q_OBJECT

private slots:
    void voiceCardFollowsTheSpeechServices()
    {
        SettingsFixture f;
        FakeVoice voice;
        f.controller.setVoice(&voice);
        SettingsView view(&f.controller);
        view.show();
        f.controller.appeared();
        f.controller.setSelectedSection(SettingsSection::AI);
        QTRY_VERIFY(card(view, u"Voice AI"_s));
        QCOMPARE(voice.refreshes, 1);
        QVERIFY(texts(view.sectionContent()).contains(u"On-device speech is ready."_s));
        QVERIFY(texts(view.sectionContent())
                    .contains(u"No dictation languages yet — appears when the speech services report them."_s));
        QVERIFY(!view.sectionContent()->findChild<QWidget*>(u"busyIndicator"_s));
        QVERIFY(!view.sectionContent()->findChild<QLabel*>(u"voiceFailure"_s));

        voice.supported = false;
        voice.busy = true;
        voice.failed = u"Transcription failed: no model"_s;
        voice.list = { { u"system"_s, u"English (US)"_s, true, true }, { u"de-DE"_s, u"German"_s, false, false } };
        emit voice.changed();
        QTRY_VERIFY(texts(view.sectionContent()).contains(u"On-device speech needs its model installed."_s));
        QVERIFY(view.sectionContent()->findChild<QWidget*>(u"busyIndicator"_s));
        QCOMPARE(view.sectionContent()->findChild<QLabel*>(u"voiceFailure"_s)->text(), *voice.failed);
        auto* picker = view.sectionContent()->findChild<QComboBox*>(u"dictationLanguage"_s);
        QCOMPARE(picker->itemText(0), u"English (US) default · ● installed"_s);
        QCOMPARE(picker->itemText(1), u"German · ○ not installed"_s);
        QCOMPARE(picker->currentIndex(), 0);

        // The chosen item again changes nothing; another is stored.
        picker->activated(0);
        QVERIFY(voice.chosen.isEmpty());
        picker->activated(1);
        QCOMPARE(voice.chosen, QStringList { u"de-DE"_s });

        view.sectionContent()->findChild<QCheckBox*>(u"dictationSwitch"_s)->click();
        QVERIFY(voice.enabled);

        // A stored language the list does not offer selects nothing, and is not rewritten.
        voice.selected = u"fr-FR"_s;
        emit voice.changed();
        QTRY_COMPARE(view.sectionContent()->findChild<QComboBox*>(u"dictationLanguage"_s)->currentIndex(), -1);
        QCOMPARE(voice.selected, u"fr-FR"_s);
    }

    void calendarCardsFollowAccessAndToggleCalendars()
    {
        SettingsFixture f;
        FakeCalendar calendar;
        calendar.eventTotal = 3;
        f.controller.setCalendar(&calendar);
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Calendar);
        QTRY_VERIFY(card(view, u"Calendar access"_s));
        // Not granted: nothing is counted, the row asks to connect.
        QCOMPARE(card(view, u"Calendar access"_s)->subtitle(), u"Connect the calendar"_s);
        auto* row = view.sectionContent()->findChild<BridgeRow*>(u"Calendar"_s);
        QCOMPARE(row->button()->text(), u"Connect"_s);
        QCOMPARE(row->shownLine(), u"Read + create events in ~/.local/share/calendars"_s);
        row->button()->click();
        QCOMPARE(calendar.requests, 1);
        QVERIFY(
            texts(view.sectionContent())
                .contains(u"Connect Calendar first — include/exclude checkboxes appear after events are mirrored."_s));

        calendar.state = CalendarSource::Access::Denied;
        calendar.error = u"Calendar full access was not granted."_s;
        emit calendar.changed();
        QTRY_VERIFY(texts(view.sectionContent()).contains(*calendar.error));
        QVERIFY(view.sectionContent()->findChild<BridgeRow*>(u"Calendar"_s)->shownLine().startsWith(u"Denied"_s));

        calendar.state = CalendarSource::Access::Granted;
        calendar.error.reset();
        calendar.eventTotal = 1;
        calendar.names = { u"Home"_s, u"Team"_s, u"Work"_s };
        emit calendar.changed();
        QTRY_COMPARE(card(view, u"Calendar access"_s)->subtitle(), u"1 mirrored event"_s);
        QCOMPARE(view.sectionContent()->findChild<BridgeRow*>(u"Calendar"_s)->button()->text(), u"Recheck"_s);
        QVERIFY(!texts(view.sectionContent()).contains(u"Calendar full access was not granted."_s));
        SettingsCard* filters = card(view, u"Included calendars"_s);
        QCOMPARE(filters->subtitle(), u"3 sources"_s);
        QCOMPARE(filters->content()->findChildren<Divider*>().size(), 2);

        filters->findChild<QCheckBox*>(u"Team"_s)->click();
        QCOMPARE(calendar.excluded, QStringList { u"Team"_s });
        QTRY_VERIFY(
            texts(card(view, u"Included calendars"_s)).contains(u"Excluded from Pavonet visible calendar surfaces"_s));
        QVERIFY(!card(view, u"Included calendars"_s)->findChild<QCheckBox*>(u"Team"_s)->isChecked());
    }

    // A long calendar folder wraps beside "Recheck", all of it shown, where it ran on under the button.
    void aLongCalendarFolderShowsWholeBesideItsButton()
    {
        SettingsFixture f;
        FakeCalendar calendar;
        calendar.state = CalendarSource::Access::Granted;
        calendar.description = u"/home/someone-with-a-long-name/.local/share/vdirsyncer/calendars/work-and-home"_s;
        f.controller.setCalendar(&calendar);
        SettingsView view(&f.controller);
        view.resize(1280, 800);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Calendar);
        QTRY_VERIFY(view.sectionContent()->findChild<BridgeRow*>(u"Calendar"_s));
        auto* row = view.sectionContent()->findChild<BridgeRow*>(u"Calendar"_s);
        QLabel* line = nullptr;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->text() == row->shownLine())
                line = label;
        }
        QVERIFY(line);
        QCOMPARE(row->button()->text(), u"Recheck"_s);
        QTRY_VERIFY(line->isVisible());
        QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) > line->width(), "the folder fits one line");
        // All of it shows: on lines of the label's width, within its height.
        QVERIFY(line->wordWrap());
        QTRY_VERIFY(line->height() >= line->heightForWidth(line->width()));
        QVERIFY(line->geometry().right() < row->button()->geometry().left());
    }

    // The language picker shows its choice whole: the row's cap on its control cut "System (no language set)
    // default · ○ not installed" after the dot.
    void theLanguagePickerShowsItsChoiceWhole()
    {
        SettingsFixture f;
        FakeVoice voice;
        voice.list = { { u"system"_s, u"System (no language set)"_s, true, false },
                       { u"de-DE"_s, u"German"_s, false, false } };
        f.controller.setVoice(&voice);
        SettingsView view(&f.controller);
        view.resize(1280, 800);
        view.show();
        f.controller.appeared();
        f.controller.setSelectedSection(SettingsSection::AI);
        QTRY_VERIFY(view.sectionContent()->findChild<QComboBox*>(u"dictationLanguage"_s));
        auto* picker = view.sectionContent()->findChild<QComboBox*>(u"dictationLanguage"_s);
        QCOMPARE(picker->currentText(), u"System (no language set) default · ○ not installed"_s);
        QTRY_VERIFY(picker->isVisible());
        QTRY_VERIFY2(picker->width() >= picker->sizeHint().width(),
                     qPrintable(u"%1 < %2"_s.arg(picker->width()).arg(picker->sizeHint().width())));
    }
};

PAVONET_TEST_CLASS(TestVoiceAndCalendarCards)
} // namespace TestVoiceAndCalendarCardsFile
#include "TestVoiceAndCalendarCards.moc"
