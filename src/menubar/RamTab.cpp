#include "menubar/RamTab.h"

#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuRows.h"
#include "system/ResourceMonitor.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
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
using Kind = RamTab::MemoryLine::Kind;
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

    QWidget* memory = column(8);
    m_memory = std::make_unique<RecordRows<MemoryLine>>(
        static_cast<QVBoxLayout*>(memory->layout()), 0, memory, [](const MemoryLine& line) { return line.label; },
        [this](const MemoryLine& line, QWidget*) { return memoryLine(line); });
    m_memoryCard = menuCard(u"Memory"_s, QString(), memory);
    layout->addWidget(m_memoryCard);
    QWidget* processes = column(0);
    m_processes = std::make_unique<RecordRows<ResourceProcessRow>>(
        static_cast<QVBoxLayout*>(processes->layout()), 0, processes,
        [](const ResourceProcessRow& row) { return QString::number(row.pid); },
        [this](const ResourceProcessRow& row, QWidget*) {
            QWidget* line = processRow(row);
            line->setContentsMargins(0, 7, 0, 7);
            return dividedRow(line, u"processRow"_s);
        });
    layout->addWidget(menuCard(u"Top Processes"_s, u"SIGTERM only"_s, processes));
    // Cards keep their natural height; the room left stays below them.
    layout->addStretch(1);
    if (monitor)
        connect(monitor, &ResourceMonitor::snapshotChanged, this, &RamTab::scheduleRefresh);
    refresh();
}

RamTab::~RamTab() = default;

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
    const ResourceSnapshot snapshot = m_monitor ? m_monitor->snapshot() : ResourceSnapshot();

    const auto line = [](Kind kind, const QString& label, const QString& value = {}) {
        MemoryLine shown;
        shown.kind = kind;
        shown.label = label;
        shown.value = value;
        return shown;
    };
    QList<MemoryLine> memory {
        line(Kind::Metric, u"Computer RAM"_s, ResourceSnapshot::formatBytes(snapshot.physicalMemoryBytes)),
        line(Kind::Metric, u"Tracked top RSS"_s, ResourceSnapshot::formatBytes(snapshot.trackedRSSBytes())),
        line(Kind::Metric, u"Swap"_s, QString::number(snapshot.compressorPages) + u" pages"_s),
    };
    MemoryLine counts = line(Kind::Counts, u"counts"_s);
    counts.claude = snapshot.localClaudeCount;
    counts.codex = snapshot.codexCount;
    counts.node = snapshot.nodeCount;
    memory << counts;
    if (snapshot.isHighPressure())
        memory << line(Kind::Warning, u"warning"_s);
    m_memory->sync(memory);
    setCardAccessory(m_memoryCard, ResourceSnapshot::formatBytes(snapshot.compressorBytes));

    m_processes->sync(snapshot.topProcesses.mid(0, rowLimit));
    const auto& rows = m_processes->rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        showDividerUnder(rows.at(i), i + 1 < rows.size());
}

QWidget* RamTab::memoryLine(const MemoryLine& line)
{
    switch (line.kind) {
    case Kind::Metric:
        return metricRow(line.label, line.value);
    case Kind::Counts: {
        auto* pills = new QWidget;
        auto* pillRow = new QHBoxLayout(pills);
        pillRow->setContentsMargins(0, 0, 0, 0);
        pillRow->addWidget(statusPill(QString::number(line.claude) + u" Claude"_s,
                                      line.claude > claudeAlertAbove ? PillTone::Alert : PillTone::Neutral));
        pillRow->addWidget(statusPill(QString::number(line.codex) + u" Codex"_s, PillTone::Neutral));
        pillRow->addWidget(statusPill(QString::number(line.node) + u" Node"_s, PillTone::Neutral));
        pillRow->addStretch(1);
        return pills;
    }
    case Kind::Warning:
        break;
    }
    QLabel* warning = colorText(u"Builds should wait until swap drops below 800k pages."_s, 11.5, QFont::Normal,
                                QorvTheme::systemOrange());
    warning->setObjectName(u"pressureWarning"_s);
    return warning;
}

QWidget* RamTab::processRow(const ResourceProcessRow& row)
{
    auto* line = new QWidget;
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
