#include "hub/JexAgentCard.h"

#include "base/JoinedParts.h"
#include "base/OutsideText.h"
#include "hub/JexIconTile.h"
#include "hub/JexListRow.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"
#include "ui/StatusPill.h"
#include "ui/TextLabel.h"

#include <QBoxLayout>

namespace {
// A card shows a few lines: a multi-megabyte text from the shared tables is cut before it is laid out.
constexpr qsizetype shownCharacters = 600;
} // namespace

JexAgentCard::JexAgentCard(const WorkAgentRecord& agent, QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new JexIconTile(QStringLiteral("cpu"), 34, 16, 9, content), 0, Qt::AlignTop);
    top->addStretch(1);
    top->addWidget(new StatusPill(agent.status.isEmpty() ? QStringLiteral("ready") : agent.status,
                                  StatusPill::Look::Glass, QorvTheme::primary(), content),
                   0, Qt::AlignTop);
    column->addLayout(top);

    auto* name = new TextLabel(OutsideText::shown(agent.displayName(), shownCharacters),
                               AppFont::ui(13.5, QFont::DemiBold), TextLabel::Tone::Foreground, content);
    name->setWordWrap(true);
    column->addWidget(name);
    auto* task = new TextLabel(
        OutsideText::shown(agent.currentTask.isEmpty() ? agent.role : agent.currentTask, shownCharacters),
        AppFont::ui(11.5), TextLabel::Tone::Muted, content);
    task->setWordWrap(true);
    task->setMaximumHeight(3 * task->fontMetrics().lineSpacing());
    column->addWidget(task);
    // Always there, blank when the agent has neither. One line cut at the card's width: a tool or role without spaces
    // would otherwise widen the card, and with it the grid, past the window's edge.
    const QString footerText = OutsideText::shown(joinedParts({ agent.tool, agent.role }), shownCharacters);
    auto* footer = new ClampedText(footerText, AppFont::ui(10.5), QorvTheme::muted(), 1, content);
    footer->setToolTip(footerText);
    column->addWidget(footer);
    column->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jexGlassCard(content, 12));
}
