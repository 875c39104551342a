#include "settings/CalendarCards.h"

#include "calendar/CalendarSource.h"
#include "settings/BridgeRow.h"
#include "settings/CardPart.h"
#include "settings/CardWidgets.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsController.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/KeyedRows.h"
#include "ui/QorvTheme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {
// One calendar of the filters card, kept by its name.
struct CalendarLine
{
    QString id;
    bool included = false;
    bool last = false;

    bool operator==(const CalendarLine&) const = default;
};

QString inclusionText(bool included)
{
    return included ? QStringLiteral("Included in Pavonet views and LocalDB mirror")
                    : QStringLiteral("Excluded from Pavonet visible calendar surfaces");
}

// A calendar's check box over its name and what the choice means, a divider below unless it is the last one. The
// row stays while the calendar does, so the check box the user just pressed keeps the focus.
class CalendarFilterRow final : public QWidget
{
public:
    CalendarFilterRow(const CalendarLine& line, SettingsController* controller, QWidget* parent)
        : QWidget(parent)
        , m_line(line)
        , m_column(new QVBoxLayout(this))
    {
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(8);
        auto* body = new QWidget(this);
        body->setMinimumHeight(32);
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        m_box = new QCheckBox(body);
        m_box->setObjectName(line.id);
        // The calendar's name beside it is a text of its own.
        m_box->setAccessibleName(line.id);
        m_box->setChecked(line.included);
        connect(m_box, &QCheckBox::toggled, controller, [controller, name = line.id] {
            if (CalendarSource* calendar = controller->calendar())
                calendar->toggleCalendar(name);
        });
        row->addWidget(m_box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(CardWidgets::label(line.id, AppFont::ui(12.5, QFont::Medium), QorvTheme::foreground(), body));
        m_meaning = CardWidgets::label(inclusionText(line.included), AppFont::ui(10.5), QorvTheme::muted(), body);
        texts->addWidget(m_meaning);
        row->addLayout(texts, 1);
        m_column->addWidget(body);
        placeDivider();
    }

    const CalendarLine& seed() const { return m_line; }
    void setSeed(const CalendarLine& line)
    {
        m_line = line;
        if (m_box->isChecked() != line.included) {
            const QSignalBlocker quiet(m_box);
            m_box->setChecked(line.included);
        }
        m_meaning->setText(inclusionText(line.included));
        placeDivider();
    }

private:
    void placeDivider()
    {
        if (m_line.last) {
            delete m_divider;
        } else if (!m_divider) {
            m_divider = new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, this);
            m_column->addWidget(m_divider);
        }
    }

    CalendarLine m_line;
    QVBoxLayout* m_column;
    QCheckBox* m_box;
    QLabel* m_meaning;
    QPointer<Divider> m_divider;
};
} // namespace

SettingsCard* CalendarCards::access(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(8, 6, &column);
    auto* row = new BridgeRow(QStringLiteral("Calendar"), QString(), false, QString(), QString(), content);
    row->setObjectName(QStringLiteral("Calendar"));
    QObject::connect(row->button(), &QPushButton::clicked, controller, [controller] {
        if (CalendarSource* calendar = controller->calendar())
            calendar->requestAccess();
    });
    column->addWidget(row);
    auto* trouble = new CardPart<std::optional<QString>>(
        [](const std::optional<QString>& text, QWidget* host) -> QWidget* {
            if (!text)
                return nullptr;
            return CardWidgets::clippedLabel(*text, AppFont::ui(10.5), CardWidgets::systemRed(), 2, host);
        },
        content);
    column->addWidget(trouble);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::calendarAccess(false, 0), content, parent);

    card->setRefresh([controller, card, row, trouble] {
        CalendarSource* calendar = controller->calendar();
        const CalendarSource::Access access = calendar ? calendar->access() : CalendarSource::Access::Unknown;
        const bool granted = access == CalendarSource::Access::Granted;
        row->button()->setEnabled(calendar != nullptr);
        row->setState(QStringLiteral("Read + create events in ")
                          + (calendar ? calendar->sourceDescription() : QStringLiteral("your calendar folder")),
                      granted,
                      access == CalendarSource::Access::Denied
                          ? QStringLiteral("Denied — check that the calendar folder can be read")
                          : QString(),
                      granted ? QStringLiteral("Recheck") : QStringLiteral("Connect"));
        // The card's line for trouble also says which calendar files were cut short.
        trouble->draw(calendar ? (calendar->lastError() ? calendar->lastError() : calendar->notice()) : std::nullopt);
        CardWidgets::setHead(card, SettingsCardHead::calendarAccess(granted, calendar ? calendar->eventCount() : 0));
    });
    card->refresh();
    return card;
}

SettingsCard* CalendarCards::filters(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(8, 8, &column);
    auto* empty = new CardPart<std::optional<QString>>(CardWidgets::mutedNote, content);
    column->addWidget(empty);
    QVBoxLayout* lines = nullptr;
    QWidget* linesBox = CardWidgets::column(8, 0, &lines);
    column->addWidget(linesBox);
    auto rows = std::make_shared<KeyedRows<CalendarLine, CalendarFilterRow>>(
        lines, 0,
        [controller, linesBox](const CalendarLine& line) { return new CalendarFilterRow(line, controller, linesBox); });
    SettingsCard* card = CardWidgets::card(SettingsCardHead::calendarFilters(0), content, parent);

    card->setRefresh([controller, card, empty, linesBox, rows] {
        CalendarSource* calendar = controller->calendar();
        const QStringList names = calendar ? calendar->calendarNames() : QStringList();
        if (names.isEmpty()) {
            const bool granted = calendar && calendar->access() == CalendarSource::Access::Granted;
            empty->draw(granted ? QStringLiteral("No calendars found yet — appears after the calendar folder returns "
                                                 "events.")
                                : QStringLiteral("Connect Calendar first — include/exclude checkboxes appear after "
                                                 "events are mirrored."));
        } else {
            empty->draw(std::nullopt);
        }
        QList<CalendarLine> shown;
        shown.reserve(names.size());
        for (const QString& name : names)
            shown.append({ name, calendar->isCalendarIncluded(name), name == names.constLast() });
        rows->sync(shown);
        if (linesBox->isHidden() == !names.isEmpty())
            linesBox->setVisible(!names.isEmpty());
        CardWidgets::setHead(card, SettingsCardHead::calendarFilters(names.size()));
    });
    card->refresh();
    return card;
}
