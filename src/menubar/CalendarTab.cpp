#include "menubar/CalendarTab.h"

#include "menubar/CalendarTabController.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuRows.h"
#include "ui/AppFont.h"
#include "ui/ClearLayoutLater.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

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
    if (controller)
        connect(controller, &CalendarTabController::changed, this, &CalendarTab::scheduleRefresh);
    refresh();
}

void CalendarTab::scheduleRefresh()
{
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

void CalendarTab::refresh()
{
    clearLayoutLater(layout());
    if (!m_controller)
        return;
    CalendarTabController* controller = m_controller;
    auto* content = column(8);

    auto* header = new QHBoxLayout;
    QPushButton* refresh = menuButton(u"Refresh"_s, u"refreshButton"_s);
    refresh->setEnabled(controller->isGranted());
    connect(refresh, &QPushButton::clicked, controller, &CalendarTabController::refresh);
    header->addWidget(refresh);
    if (!controller->isGranted()) {
        QPushButton* connectButton = menuButton(u"Connect"_s, u"connectButton"_s);
        connect(connectButton, &QPushButton::clicked, controller, &CalendarTabController::connectCalendar);
        header->addWidget(connectButton);
    }
    if (controller->canOpenCalendarApp()) {
        QPushButton* open = menuButton(u"Open Calendar"_s, u"openCalendarButton"_s);
        connect(open, &QPushButton::clicked, controller, &CalendarTabController::openCalendarApp);
        header->addWidget(open);
    }
    header->addStretch(1);
    auto* filter = new QToolButton;
    filter->setObjectName(u"calendarFilter"_s);
    filter->setText(u"Calendars"_s);
    filter->setFont(AppFont::ui(11.5));
    filter->setIcon(
        Icon::icon(u"line.3.horizontal.decrease.circle"_s, QorvTheme::muted().resolve(QorvTheme::appearanceOf(this))));
    filter->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filter->setAutoRaise(true);
    filter->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(filter);
    for (const QString& name : controller->calendarNames()) {
        QAction* action = menu->addAction(name);
        action->setCheckable(true);
        action->setChecked(controller->isIncluded(name));
        connect(action, &QAction::triggered, controller, [controller, name] { controller->toggleCalendar(name); });
    }
    filter->setMenu(menu);
    header->addWidget(filter);
    static_cast<QVBoxLayout*>(content->layout())->addLayout(header);

    switch (controller->body()) {
    case Body::NotConnected:
        content->layout()->addWidget(statusRow(u"calendar.badge.plus"_s, u"Calendar not connected"_s,
                                               controller->bodySubtitle(), QorvTheme::primary()));
        break;
    case Body::Denied:
        content->layout()->addWidget(statusRow(u"calendar.badge.exclamationmark"_s, u"Calendar access denied"_s,
                                               controller->bodySubtitle(), QorvTheme::systemOrange()));
        break;
    case Body::RefreshFailed:
        content->layout()->addWidget(statusRow(u"exclamationmark.triangle"_s, u"Calendar refresh failed"_s,
                                               controller->bodySubtitle(), QorvTheme::systemOrange()));
        break;
    case Body::Empty:
        content->layout()->addWidget(emptyText(controller->bodySubtitle()));
        break;
    case Body::Events:
        for (const CalEvent& event : controller->rows())
            content->layout()->addWidget(eventRow(event));
        if (const int more = controller->moreCount(); more > 0 && controller->canOpenCalendarApp()) {
            QPushButton* showMore = menuButton(u"Show %1 more in Calendar"_s.arg(more), u"showMoreButton"_s);
            connect(showMore, &QPushButton::clicked, controller, &CalendarTabController::openCalendarApp);
            content->layout()->addWidget(showMore);
        }
        break;
    }
    layout()->addWidget(
        menuCard(u"Calendar"_s, QString::number(controller->upcomingCount()) + u" upcoming"_s, content));
    static_cast<QVBoxLayout*>(layout())->addStretch(1);
}

QWidget* CalendarTab::eventRow(const CalEvent& event)
{
    auto* row = new QWidget;
    row->setObjectName(u"eventRow"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(8);
    auto* texts = column(3);
    texts->layout()->addWidget(colorText(event.title, 12.5, QFont::DemiBold, QorvTheme::foreground(), 2));
    texts->layout()->addWidget(
        colorText(CalendarTabController::timeRange(event, m_state.now()) + u" \u00B7 "_s + event.calendar, 11.5,
                  QFont::Normal, QorvTheme::muted()));
    const QString attendees = CalendarTabController::attendeeSummary(event);
    if (!attendees.isEmpty())
        texts->layout()->addWidget(colorText(attendees, 11, QFont::Normal, QorvTheme::muted(), 1));
    layout->addWidget(texts, 1);
    const bool cached = m_controller->hasCachedBrief(event.id);
    QPushButton* brief = menuButton(cached ? u"Regenerate"_s : u"Prepare"_s, u"briefButton"_s);
    brief->setIcon(Icon::icon(cached ? u"arrow.clockwise"_s : u"sparkles"_s,
                              QorvTheme::primary().resolve(QorvTheme::appearanceOf(this))));
    brief->setEnabled(m_controller->canPrepare());
    connect(brief, &QPushButton::clicked, m_controller,
            [controller = m_controller.data(), event, cached] { controller->prepare(event, cached); });
    layout->addWidget(brief, 0, Qt::AlignTop);
    return row;
}
