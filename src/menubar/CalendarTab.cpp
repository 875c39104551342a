#include "menubar/CalendarTab.h"

#include "menubar/CalendarTabController.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuRows.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;
using Body = CalendarTabController::Body;
using Kind = CalendarTab::Line::Kind;

QString lineKey(const CalendarTab::Line& line)
{
    switch (line.kind) {
    case Kind::Header:
        return u"header"_s;
    case Kind::Notice:
        return u"notice"_s;
    case Kind::Empty:
        return u"empty"_s;
    case Kind::Event:
        return u"event:"_s + line.event.id;
    case Kind::ShowMore:
        break;
    }
    return u"more"_s;
}
} // namespace

CalendarTab::CalendarTab(CalendarTabController* controller, MenuBarPanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_state(state)
    , m_coalesce(new QTimer(this))
{
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(0);
    connect(m_coalesce, &QTimer::timeout, this, &CalendarTab::refresh);
    setObjectName(u"calendarTab"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    QWidget* content = column(8);
    m_lines = std::make_unique<RecordRows<Line>>(static_cast<QVBoxLayout*>(content->layout()), 0, content, lineKey,
                                                 [this](const Line& line, QWidget*) { return drawLine(line); });
    m_card = menuCard(u"Calendar"_s, QString(), content);
    layout->addWidget(m_card);
    layout->addStretch(1);
    if (controller)
        connect(controller, &CalendarTabController::changed, this, &CalendarTab::scheduleRefresh);
    refresh();
}

CalendarTab::~CalendarTab() = default;

void CalendarTab::scheduleRefresh()
{
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

void CalendarTab::refresh()
{
    m_card->setVisible(bool(m_controller));
    if (!m_controller)
        return;
    m_lines->sync(lines());
    setCardAccessory(m_card, QString::number(m_controller->upcomingCount()) + u" upcoming"_s);
}

QList<CalendarTab::Line> CalendarTab::lines() const
{
    const CalendarTabController* controller = m_controller;
    QList<Line> lines;
    Line header;
    header.granted = controller->isGranted();
    header.canOpen = controller->canOpenCalendarApp();
    for (const QString& name : controller->calendarNames())
        header.calendars.append({ name, controller->isIncluded(name) });
    lines << header;

    const auto notice = [&](const QString& symbol, const QString& title, const ThemeColor& tone) {
        Line line;
        line.kind = Kind::Notice;
        line.symbol = symbol;
        line.title = title;
        line.text = controller->bodySubtitle();
        line.tone = tone;
        lines << line;
    };
    switch (controller->body()) {
    case Body::NotConnected:
        notice(u"calendar.badge.plus"_s, u"Calendar not connected"_s, QorvTheme::primary());
        break;
    case Body::Denied:
        notice(u"calendar.badge.exclamationmark"_s, u"Calendar access denied"_s, QorvTheme::systemOrange());
        break;
    case Body::RefreshFailed:
        notice(u"exclamationmark.triangle"_s, u"Calendar refresh failed"_s, QorvTheme::systemOrange());
        break;
    case Body::Empty: {
        Line line;
        line.kind = Kind::Empty;
        line.text = controller->bodySubtitle();
        lines << line;
        break;
    }
    case Body::Events:
        for (const CalEvent& event : controller->rows()) {
            Line line;
            line.kind = Kind::Event;
            line.event = event;
            line.when = CalendarTabController::timeRange(event, m_state.now()) + u" \u00B7 "_s + event.calendar;
            line.cached = controller->hasCachedBrief(event.id);
            line.canPrepare = controller->canPrepare();
            lines << line;
        }
        if (const int more = controller->moreCount(); more > 0 && controller->canOpenCalendarApp()) {
            Line line;
            line.kind = Kind::ShowMore;
            line.title = u"Show %1 more in Calendar"_s.arg(more);
            lines << line;
        }
        break;
    }
    return lines;
}

QWidget* CalendarTab::drawLine(const Line& line)
{
    switch (line.kind) {
    case Kind::Header:
        return header(line);
    case Kind::Notice:
        return statusRow(line.symbol, line.title, line.text, line.tone);
    case Kind::Empty:
        return emptyText(line.text);
    case Kind::Event:
        return eventRow(line);
    case Kind::ShowMore:
        break;
    }
    QPushButton* showMore = menuButton(line.title, u"showMoreButton"_s);
    connect(showMore, &QPushButton::clicked, m_controller, &CalendarTabController::openCalendarApp);
    return showMore;
}

QWidget* CalendarTab::header(const Line& line)
{
    CalendarTabController* controller = m_controller;
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QPushButton* refresh = menuButton(u"Refresh"_s, u"refreshButton"_s);
    refresh->setEnabled(line.granted);
    connect(refresh, &QPushButton::clicked, controller, &CalendarTabController::refresh);
    layout->addWidget(refresh);
    if (!line.granted) {
        QPushButton* connectButton = menuButton(u"Connect"_s, u"connectButton"_s);
        connect(connectButton, &QPushButton::clicked, controller, &CalendarTabController::connectCalendar);
        layout->addWidget(connectButton);
    }
    if (line.canOpen) {
        QPushButton* open = menuButton(u"Open Calendar"_s, u"openCalendarButton"_s);
        connect(open, &QPushButton::clicked, controller, &CalendarTabController::openCalendarApp);
        layout->addWidget(open);
    }
    layout->addStretch(1);
    auto* filter = new QToolButton;
    filter->setObjectName(u"calendarFilter"_s);
    filter->setText(u"Calendars"_s);
    filter->setFont(AppFont::ui(11.5));
    ThemeTint::follow(filter, u"icon"_s, [filter](Appearance appearance) {
        filter->setIcon(Icon::icon(u"line.3.horizontal.decrease.circle"_s, QorvTheme::muted().resolve(appearance)));
    });
    filter->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filter->setAutoRaise(true);
    filter->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(filter);
    for (const auto& [name, included] : line.calendars) {
        QAction* action = menu->addAction(name);
        action->setCheckable(true);
        action->setChecked(included);
        connect(action, &QAction::triggered, controller,
                [controller, name = name] { controller->toggleCalendar(name); });
    }
    filter->setMenu(menu);
    layout->addWidget(filter);
    return header;
}

QWidget* CalendarTab::eventRow(const Line& line)
{
    const CalEvent& event = line.event;
    auto* row = new QWidget;
    row->setObjectName(u"eventRow"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(8);
    auto* texts = column(3);
    texts->layout()->addWidget(colorText(event.title, 12.5, QFont::DemiBold, QorvTheme::foreground(), 2));
    texts->layout()->addWidget(colorText(line.when, 11.5, QFont::Normal, QorvTheme::muted()));
    const QString attendees = CalendarTabController::attendeeSummary(event);
    if (!attendees.isEmpty())
        texts->layout()->addWidget(colorText(attendees, 11, QFont::Normal, QorvTheme::muted(), 1));
    layout->addWidget(texts, 1);
    QPushButton* brief = menuButton(line.cached ? u"Regenerate"_s : u"Prepare"_s, u"briefButton"_s);
    ThemeTint::follow(brief, u"icon"_s,
                      [brief, symbol = line.cached ? u"arrow.clockwise"_s : u"sparkles"_s](Appearance appearance) {
                          brief->setIcon(Icon::icon(symbol, QorvTheme::primary().resolve(appearance)));
                      });
    brief->setEnabled(line.canPrepare);
    connect(brief, &QPushButton::clicked, m_controller,
            [controller = m_controller.data(), event, cached = line.cached] { controller->prepare(event, cached); });
    layout->addWidget(brief, 0, Qt::AlignTop);
    return row;
}
