#include "menubar/PavonetMenuBarLabel.h"

#include "calendar/CalendarSource.h"
#include "calendar/CallRecorder.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "menubar/CallStatusSource.h"
#include "menubar/MenuBarStatusReader.h"
#include "system/ResourceMonitor.h"
#include "ui/QorvTheme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSystemTrayIcon>

namespace {
using namespace Qt::StringLiterals;

constexpr int iconSize = 64;
} // namespace

PavonetMenuBarLabel::PavonetMenuBarLabel(const MenuBarLabelStores& stores, CalendarSource* calendar,
                                         CallStatusSource* callStatus, QSystemTrayIcon* tray, QObject* parent)
    : QObject(parent)
    , m_stores(stores)
    , m_calendar(calendar)
    , m_callStatus(callStatus)
    , m_tray(tray)
    , m_now(QDateTime::currentDateTime())
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &PavonetMenuBarLabel::refresh);
    m_clock.setTimerType(Qt::PreciseTimer);
    m_clock.setInterval(clockIntervalMs);
    connect(&m_clock, &QTimer::timeout, this, [this] {
        m_now = QDateTime::currentDateTime();
        scheduleRefresh();
    });
    m_clock.start();
    if (m_stores.engine)
        connect(m_stores.engine, &EngineManager::unreadTotalChanged, this, &PavonetMenuBarLabel::scheduleRefresh);
    if (m_stores.dispatcher)
        connect(m_stores.dispatcher, &DraftDispatcher::pendingDraftsChanged, this,
                &PavonetMenuBarLabel::scheduleRefresh);
    if (m_stores.resources)
        connect(m_stores.resources, &ResourceMonitor::snapshotChanged, this, &PavonetMenuBarLabel::scheduleRefresh);
    if (m_stores.calls)
        connect(m_stores.calls, &CallRecorder::pendingProposalsChanged, this, &PavonetMenuBarLabel::scheduleRefresh);
    if (m_stores.approvals)
        connect(m_stores.approvals, &ApprovalsStore::decisionsChanged, this, &PavonetMenuBarLabel::scheduleRefresh);
    if (m_calendar) {
        connect(m_calendar, &CalendarSource::changed, this, &PavonetMenuBarLabel::scheduleRefresh);
        // The label is the first thing shown: it loads the calendar mirror.
        m_calendar->refresh();
    }
    if (m_callStatus)
        connect(m_callStatus, &CallStatusSource::changed, this, &PavonetMenuBarLabel::scheduleRefresh);
    refresh();
}

MenuBarStatus PavonetMenuBarLabel::status() const
{
    return MenuBarStatusReader::read({ m_stores.engine, m_stores.dispatcher, m_stores.resources, m_stores.calls,
                                       m_stores.approvals, nullptr, m_calendar, m_callStatus },
                                     m_now);
}

QString PavonetMenuBarLabel::text() const
{
    return status().labelText();
}

QString PavonetMenuBarLabel::toolTip(const MenuBarStatus& status)
{
    QString tip = status.labelText();
    const QString help = status.labelHelp();
    if (!help.isEmpty() && help != tip)
        tip += u'\n' + help;
    if (status.unreadTotal >= 1)
        tip += u"\n%1 unread"_s.arg(status.unreadTotal);
    return tip;
}

QIcon PavonetMenuBarLabel::compactIcon(const QIcon& base, bool recording, int pending)
{
    QPixmap pixmap(iconSize, iconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!base.isNull()) {
        base.paint(&painter, pixmap.rect());
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QorvTheme::primary().resolve(QorvTheme::systemAppearance()));
        painter.drawEllipse(pixmap.rect().adjusted(4, 4, -4, -4));
    }
    if (recording) {
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(QorvTheme::systemRed().resolve(QorvTheme::systemAppearance()));
        painter.drawEllipse(QRect(2, 2, 24, 24));
    }
    if (pending >= 1) {
        const QString count = pending > 99 ? u"99+"_s : QString::number(pending);
        QFont font = painter.font();
        font.setPixelSize(24);
        font.setBold(true);
        painter.setFont(font);
        const int width = qMax(30, QFontMetrics(font).horizontalAdvance(count) + 10);
        const QRect badge(iconSize - width, iconSize - 30, width, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QorvTheme::primary().resolve(QorvTheme::systemAppearance()));
        painter.drawRoundedRect(badge, 15, 15);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, count);
    }
    return QIcon(pixmap);
}

void PavonetMenuBarLabel::scheduleRefresh()
{
    if (!m_coalesce.isActive())
        m_coalesce.start();
}

void PavonetMenuBarLabel::refresh()
{
    const MenuBarStatus current = status();
    const std::pair<bool, int> drawn { current.isRecording, current.approvalsPending() };
    if (drawn != m_drawn) {
        m_drawn = drawn;
        m_tray->setIcon(compactIcon(QGuiApplication::windowIcon(), drawn.first, drawn.second));
    }
    m_tray->setToolTip(toolTip(current));
}
