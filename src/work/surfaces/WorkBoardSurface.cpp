#include "work/surfaces/WorkBoardSurface.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/EmptyState.h"
#include "ui/GlassFrame.h"
#include "ui/KeyedRows.h"
#include "ui/QorvTheme.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkColors.h"
#include "work/kit/WorkScroll.h"
#include "work/kit/WorkText.h"
#include "work/surfaces/WorkSurfaceRules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
using namespace Qt::StringLiterals;

constexpr int laneMinimumHeight = 410;
} // namespace

// One item of a lane: its title, the priority and owner line, and its status as a badge.
class WorkBoardCard final : public QWidget
{
public:
    WorkBoardCard(const WorkItemSeed& item, const QColor& accent, QWidget* parent)
        : QWidget(parent)
        , m_accent(accent)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(5);
        m_title = new WorkText({}, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 2, content);
        m_detail = new WorkText({}, AppFont::ui(11), QorvTheme::muted(), 1, content);
        m_status = new WorkBadge({}, accent, content);
        column->addWidget(m_title);
        column->addWidget(m_detail);
        column->addWidget(m_status, 0, Qt::AlignLeft);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(jexGlassCard(content, 8));
        setSeed(item);
    }

    const WorkItemSeed& seed() const { return m_item; }
    void setSeed(const WorkItemSeed& item)
    {
        m_item = item;
        m_title->setText(item.title);
        // Two lines in a narrow lane: the pointer shows a longer title whole.
        m_title->setToolTip(OutsideText::tooltipLines(OutsideText::line(item.title)));
        m_detail->setText(WorkSurfaceRules::cardDetail(item));
        m_status->setText(item.status);
        m_status->setColor(QColor::fromRgb(WorkColors::statusColor(item.status, m_accent.rgb() & 0xFFFFFF)));
    }

private:
    WorkItemSeed m_item;
    QColor m_accent;
    WorkText* m_title;
    WorkText* m_detail;
    WorkBadge* m_status;
};

// One lane: its title in capitals with the number of its items, then its cards or the empty state.
class WorkBoardLane final : public QWidget
{
public:
    WorkBoardLane(const QString& title, const QColor& accent, const QString& emptyTitle, const QString& emptySubtitle,
                  QWidget* parent)
        : QWidget(parent)
    {
        auto* content = new QWidget;
        content->setMinimumHeight(laneMinimumHeight);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* header = new WorkBox(WorkPaint { .fill = QorvTheme::panelSecondary() }, content);
        header->setFixedHeight(36);
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(10, 0, 10, 0);
        headerRow->addWidget(
            new WorkText(title.toUpper(), AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1, header), 1);
        // Semibold as the lane's title: the regular monospaced digits are thinner than a pixel and never reach the
        // muted grey on the header (a "0" read 4.2:1 in dark, 3.9:1 in light).
        m_count = new WorkText({}, AppFont::mono(10, QFont::DemiBold), QorvTheme::muted(), 1, header);
        headerRow->addWidget(m_count);
        column->addWidget(header);
        column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, content));
        m_cardsLayout = new QVBoxLayout;
        m_cardsLayout->setContentsMargins(8, 8, 8, 8);
        m_cardsLayout->setSpacing(8);
        m_empty = new EmptyState(emptyTitle, emptySubtitle, accent, content);
        m_cardsLayout->addWidget(m_empty);
        column->addLayout(m_cardsLayout);
        column->addStretch(1);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(jexGlassCard(content, 8));
        m_cards = std::make_unique<KeyedRows<WorkItemSeed, WorkBoardCard>>(
            m_cardsLayout, 0,
            [accent, content](const WorkItemSeed& item) { return new WorkBoardCard(item, accent, content); });
    }

    void setItems(const WorkItemList& list)
    {
        m_cards->sync(list.items);
        m_empty->setVisible(list.items.isEmpty());
        m_count->setText(QString::number(std::max<qsizetype>(list.total, list.items.size())));
    }
    QStringList itemIds() const
    {
        QStringList ids;
        for (const WorkBoardCard* card : m_cards->rows())
            ids.append(card->seed().id);
        return ids;
    }
    QString count() const { return m_count->text(); }

private:
    WorkText* m_count;
    QVBoxLayout* m_cardsLayout;
    EmptyState* m_empty;
    std::unique_ptr<KeyedRows<WorkItemSeed, WorkBoardCard>> m_cards;
};

WorkBoardSurface::WorkBoardSurface(const QColor& accent, const QString& emptyTitle, const QString& emptySubtitle,
                                   QWidget* parent)
    : QScrollArea(parent)
    , m_accent(accent)
    , m_emptyTitle(emptyTitle)
    , m_emptySubtitle(emptySubtitle)
    , m_grid(new QGridLayout)
{
    auto* column = new QVBoxLayout(workScrollContent(this));
    column->setContentsMargins(14, 14, 14, 14);
    m_grid->setSpacing(10);
    column->addLayout(m_grid);
    column->addStretch(1);
}

WorkBoardSurface::~WorkBoardSurface() = default;

void WorkBoardSurface::setData(const QStringList& lanes, const QList<WorkItemList>& laneItems)
{
    if (lanes != m_laneTitles) {
        qDeleteAll(m_lanes);
        m_lanes.clear();
        for (int c = 0; c < maxColumns; ++c)
            m_grid->setColumnStretch(c, c < lanes.size() ? 1 : 0);
        for (qsizetype i = 0; i < lanes.size(); ++i) {
            auto* lane = new WorkBoardLane(lanes.at(i), m_accent, m_emptyTitle, m_emptySubtitle, widget());
            m_grid->addWidget(lane, int(i / maxColumns), int(i % maxColumns), Qt::AlignTop);
            m_lanes.append(lane);
        }
        m_laneTitles = lanes;
    }
    for (qsizetype i = 0; i < m_lanes.size(); ++i)
        m_lanes.at(i)->setItems(laneItems.value(i));
}

QList<QStringList> WorkBoardSurface::laneItemIds() const
{
    QList<QStringList> ids;
    for (const WorkBoardLane* lane : m_lanes)
        ids.append(lane->itemIds());
    return ids;
}

QStringList WorkBoardSurface::laneCounts() const
{
    QStringList counts;
    for (const WorkBoardLane* lane : m_lanes)
        counts.append(lane->count());
    return counts;
}

QList<QWidget*> WorkBoardSurface::laneColumns() const
{
    return { m_lanes.cbegin(), m_lanes.cend() };
}
