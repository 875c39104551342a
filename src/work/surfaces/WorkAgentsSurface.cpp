#include "work/surfaces/WorkAgentsSurface.h"

#include "ui/AppFont.h"
#include "ui/EmptyState.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkChipButton.h"
#include "work/kit/WorkScroll.h"
#include "work/kit/WorkText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

constexpr int margin = 14;
constexpr int spacing = 10;
} // namespace

WorkAgentsSurface::WorkAgentsSurface(const QColor& accent, QWidget* parent)
    : QScrollArea(parent)
    , m_accent(accent)
    , m_grid(new QGridLayout)
{
    QWidget* content = workScrollContent(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    m_empty = new EmptyState(u"No agents yet"_s, u"Agents appear when created via work_agent."_s, accent, content);
    column->addWidget(m_empty);
    m_grid->setSpacing(spacing);
    column->addLayout(m_grid);
    column->addStretch(1);
}

void WorkAgentsSurface::setAgents(const QList<WorkAgentSeed>& agents)
{
    if (agents == m_agents && m_cards.size() == agents.size())
        return;
    // A card whose agent did not change is kept; the others are made again.
    QList<QWidget*> cards;
    for (const WorkAgentSeed& agent : agents) {
        const qsizetype before = m_agents.indexOf(agent);
        QWidget* card = before >= 0 && before < m_cards.size() ? m_cards.at(before) : nullptr;
        cards.append(card && !cards.contains(card) ? card : makeCard(agent));
    }
    for (QWidget* card : std::as_const(m_cards)) {
        if (!cards.contains(card)) {
            m_grid->removeWidget(card);
            delete card;
        }
    }
    m_agents = agents;
    m_cards = cards;
    m_empty->setVisible(agents.isEmpty());
    placeCards();
}

QWidget* WorkAgentsSurface::makeCard(const WorkAgentSeed& agent)
{
    const ThemeColor accentColor = ThemeColor::fixed(m_accent.rgb() & 0xFFFFFF);
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(13, 13, 13, 13);
    stack->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* tile = new WorkBox(WorkPaint { .fill = accentColor, .fillOpacity = 0.12, .radius = 8 }, body);
    tile->setFixedSize(34, 34);
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new SymbolLabel(u"cpu"_s, accentColor, 16, tile), 0, Qt::AlignCenter);
    header->addWidget(tile);
    header->addStretch(1);
    header->addWidget(new WorkBadge(agent.tool, m_accent, body));
    stack->addLayout(header);
    stack->addWidget(
        new WorkText(agent.displayName(), AppFont::ui(13.5, QFont::DemiBold), QorvTheme::foreground(), 1, body));
    stack->addWidget(new WorkText(agent.task, AppFont::ui(11.5), QorvTheme::muted(), 3, body));
    stack->addWidget(
        new WorkText(u"heartbeat live \u00B7 evidence required"_s, AppFont::ui(10.5), QorvTheme::muted(), 1, body));
    auto* prepare = new WorkChipButton(
        u"Prepare"_s,
        { AppFont::ui(11.5, QFont::DemiBold), Qt::white, m_accent, std::nullopt, std::nullopt, u"terminal"_s, 30, 9 },
        body);
    prepare->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(prepare, &QAbstractButton::clicked, this, [this, agent] { emit prepareRequested(agent); });
    stack->addWidget(prepare);
    body->setMinimumHeight(170);
    GlassFrame* card = jexGlassCard(body, 8);
    card->setParent(widget());
    // The columns share the width equally, whatever a card holds: a tool name wider than its column is cut at
    // the card's edge instead of widening its column and narrowing the others.
    card->setSizePolicy(QSizePolicy::Ignored, card->sizePolicy().verticalPolicy());
    return card;
}

void WorkAgentsSurface::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    const int columns = std::max(1, (viewport()->width() - 2 * margin + spacing) / (minimumColumnWidth + spacing));
    if (columns != m_columns)
        placeCards();
}

void WorkAgentsSurface::placeCards()
{
    const int available = viewport()->width() - 2 * margin;
    const int columns = std::max(1, (available + spacing) / (minimumColumnWidth + spacing));
    for (QWidget* card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    for (int c = 0; c < std::max(columns, m_columns); ++c) {
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
        m_grid->setColumnMinimumWidth(c, c < columns ? minimumColumnWidth : 0);
    }
    m_columns = columns;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        m_grid->addWidget(m_cards.at(i), int(i / columns), int(i % columns));
        m_cards.at(i)->show();
    }
}

QList<QAbstractButton*> WorkAgentsSurface::prepareButtons() const
{
    QList<QAbstractButton*> buttons;
    for (QWidget* card : m_cards)
        buttons.append(card->findChild<WorkChipButton*>());
    return buttons;
}

bool WorkAgentsSurface::showsEmptyState() const
{
    return !m_empty->isHidden();
}
