#include "menubar/RamTab.h"

#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuRows.h"
#include "system/ResourceMonitor.h"
#include "ui/AppFont.h"
#include "ui/ClearLayoutLater.h"
#include "ui/Divider.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {
using namespace Qt::StringLiterals;

constexpr qint64 claudeAlertAbove = 2;
} // namespace

RamTab::RamTab(ResourceMonitor* monitor, MenuBarPanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_monitor(monitor)
    , m_state(state)
    , m_coalesce(new QTimer(this))
{
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(0);
    connect(m_coalesce, &QTimer::timeout, this, &RamTab::refresh);
    setObjectName(u"ramTab"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    if (monitor)
        connect(monitor, &ResourceMonitor::snapshotChanged, this, &RamTab::scheduleRefresh);
    refresh();
}

QString RamTab::processSymbol(const QString& role)
{
    if (role == u"Claude"_s || role == u"Codex"_s)
        return u"terminal"_s;
    if (role == u"Chrome"_s)
        return u"globe"_s;
    if (role == u"WhatsApp engine"_s)
        return u"message"_s;
    if (role == u"Pavonet"_s)
        return u"link"_s;
    return u"app"_s;
}

void RamTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_stale, false))
        refresh();
}

void RamTab::scheduleRefresh()
{
    // Snapshots come every 8 s for the whole run; a hidden tab is redrawn when it is shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

void RamTab::refresh()
{
    m_stale = false;
    clearLayoutLater(layout());
    const ResourceSnapshot snapshot = m_monitor ? m_monitor->snapshot() : ResourceSnapshot();

    auto* memory = column(8);
    memory->layout()->addWidget(
        metricRow(u"Computer RAM"_s, ResourceSnapshot::formatBytes(snapshot.physicalMemoryBytes)));
    memory->layout()->addWidget(
        metricRow(u"Tracked top RSS"_s, ResourceSnapshot::formatBytes(snapshot.trackedRSSBytes())));
    memory->layout()->addWidget(metricRow(u"Swap"_s, QString::number(snapshot.compressorPages) + u" pages"_s));
    auto* pills = new QWidget;
    auto* pillRow = new QHBoxLayout(pills);
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->addWidget(statusPill(QString::number(snapshot.localClaudeCount) + u" Claude"_s,
                                  snapshot.localClaudeCount > claudeAlertAbove ? PillTone::Alert : PillTone::Neutral));
    pillRow->addWidget(statusPill(QString::number(snapshot.codexCount) + u" Codex"_s, PillTone::Neutral));
    pillRow->addWidget(statusPill(QString::number(snapshot.nodeCount) + u" Node"_s, PillTone::Neutral));
    pillRow->addStretch(1);
    memory->layout()->addWidget(pills);
    if (snapshot.isHighPressure()) {
        QLabel* warning = colorText(u"Builds should wait until swap drops below 800k pages."_s, 11.5, QFont::Normal,
                                    QorvTheme::systemOrange());
        warning->setObjectName(u"pressureWarning"_s);
        memory->layout()->addWidget(warning);
    }
    layout()->addWidget(menuCard(u"Memory"_s, ResourceSnapshot::formatBytes(snapshot.compressorBytes), memory));

    auto* processes = column(0);
    const QList<ResourceProcessRow> shown = snapshot.topProcesses.mid(0, rowLimit);
    for (const ResourceProcessRow& row : shown) {
        QWidget* line = processRow(row);
        line->setContentsMargins(0, 7, 0, 7);
        processes->layout()->addWidget(line);
        if (row.pid != shown.constLast().pid)
            processes->layout()->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.6));
    }
    layout()->addWidget(menuCard(u"Top Processes"_s, u"SIGTERM only"_s, processes));
    // Cards keep their natural height; the room left stays below them.
    static_cast<QVBoxLayout*>(layout())->addStretch(1);
}

QWidget* RamTab::processRow(const ResourceProcessRow& row)
{
    auto* line = new QWidget;
    line->setObjectName(u"processRow"_s);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    auto* symbol
        = new SymbolLabel(processSymbol(row.role()), row.isProtected ? QorvTheme::muted() : QorvTheme::primary(), 15);
    symbol->setFixedWidth(18);
    layout->addWidget(symbol);
    auto* texts = column(1);
    texts->layout()->addWidget(colorText(row.name(), 12, QFont::Medium, QorvTheme::foreground(), 1));
    texts->layout()->addWidget(colorText(QString::asprintf("PID %lld", row.pid) + u" \u00B7 "_s + row.role()
                                             + u" \u00B7 "_s + row.memoryLabel(),
                                         11, QFont::Normal, QorvTheme::muted(), 1));
    layout->addWidget(texts, 1);
    auto* button = new QPushButton(row.isProtected ? u"Keep"_s : u"Kill"_s);
    button->setObjectName(u"killButton"_s);
    button->setFont(AppFont::ui(11.5));
    button->setEnabled(!row.isProtected);
    connect(button, &QPushButton::clicked, this, [this, row] { m_state.setPendingTerminate(row); });
    layout->addWidget(button);
    return line;
}
