#include "settings/CalendarCards.h"

#include "calendar/CalendarSource.h"
#include "settings/BridgeRow.h"
#include "settings/CardWidgets.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsController.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/QorvTheme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SettingsCard* CalendarCards::access(SettingsController* controller, QWidget* parent)
{
    CalendarSource* calendar = controller->calendar();
    const CalendarSource::Access access = calendar ? calendar->access() : CalendarSource::Access::Unknown;
    const bool granted = access == CalendarSource::Access::Granted;
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(8, 6, &column);

    auto* row = new BridgeRow(QStringLiteral("Calendar"),
                              QStringLiteral("Read + create events in ")
                                  + (calendar ? calendar->sourceDescription() : QStringLiteral("your calendar folder")),
                              granted,
                              access == CalendarSource::Access::Denied
                                  ? QStringLiteral("Denied — check that the calendar folder can be read")
                                  : QString(),
                              granted ? QStringLiteral("Recheck") : QStringLiteral("Connect"), content);
    row->setObjectName(QStringLiteral("Calendar"));
    row->button()->setEnabled(calendar != nullptr);
    if (calendar)
        QObject::connect(row->button(), &QPushButton::clicked, calendar, &CalendarSource::requestAccess);
    column->addWidget(row);
    // The card's line for trouble also says which calendar files were cut short.
    const std::optional<QString> trouble
        = calendar ? (calendar->lastError() ? calendar->lastError() : calendar->notice()) : std::nullopt;
    if (trouble)
        column->addWidget(CardWidgets::clippedLabel(*trouble, AppFont::ui(10.5), CardWidgets::systemRed(), 2, content));
    return CardWidgets::card(SettingsCardHead::calendarAccess(granted, calendar ? calendar->eventCount() : 0), content,
                             parent);
}

SettingsCard* CalendarCards::filters(SettingsController* controller, QWidget* parent)
{
    CalendarSource* calendar = controller->calendar();
    const QStringList names = calendar ? calendar->calendarNames() : QStringList();
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(8, 8, &column);
    if (names.isEmpty()) {
        const bool granted = calendar && calendar->access() == CalendarSource::Access::Granted;
        QLabel* empty = CardWidgets::label(
            granted ? QStringLiteral("No calendars found yet — appears after the calendar folder returns events.")
                    : QStringLiteral("Connect Calendar first — include/exclude checkboxes appear after events are "
                                     "mirrored."),
            AppFont::ui(11.5), QorvTheme::muted(), content);
        empty->setWordWrap(true);
        column->addWidget(empty);
    }
    for (const QString& name : names) {
        const bool included = calendar->isCalendarIncluded(name);
        auto* line = new QWidget(content);
        line->setMinimumHeight(32);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* box = new QCheckBox(line);
        box->setObjectName(name);
        box->setChecked(included);
        QObject::connect(box, &QCheckBox::toggled, calendar, [calendar, name] { calendar->toggleCalendar(name); });
        row->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(CardWidgets::label(name, AppFont::ui(12.5, QFont::Medium), QorvTheme::foreground(), line));
        texts->addWidget(CardWidgets::label(included
                                                ? QStringLiteral("Included in Pavonet views and LocalDB mirror")
                                                : QStringLiteral("Excluded from Pavonet visible calendar surfaces"),
                                            AppFont::ui(10.5), QorvTheme::muted(), line));
        row->addLayout(texts, 1);
        column->addWidget(line);
        if (name != names.constLast())
            column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));
    }
    return CardWidgets::card(SettingsCardHead::calendarFilters(names.size()), content, parent);
}
