#include "dev/kit/DevPanelFrame.h"

#include "base/OutsideText.h"
#include "dev/kit/DevSurface.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

DevPanelFrame::DevPanelFrame(DevWorkspaceController* controller, const QString& title, const QString& subtitle,
                             QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_content(content)
{
    // The workbench behind is the terminal's dark colour; the scroll bar's strip must show the page's colour, not it.
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the page's controls, and the page scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);

    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new TextLabel(title, AppFont::ui(17, QFont::DemiBold), TextLabel::Tone::Foreground, page));
    auto* subtitleLabel = new TextLabel(subtitle, AppFont::ui(11.5), TextLabel::Tone::Muted, page);
    subtitleLabel->setWordWrap(true);
    titles->addWidget(subtitleLabel);
    header->addLayout(titles, 1);
    // The selected project's name on a capsule; a long name ends in an ellipsis rather than pushing the title away.
    m_capsule = new DevSurface(QorvTheme::panelSecondary(), 1.0, std::nullopt, 1.0, page, -1);
    m_capsule->setFixedHeight(26);
    auto* capsuleRow = new QHBoxLayout(m_capsule);
    capsuleRow->setContentsMargins(capsulePadding, 0, capsulePadding, 0);
    m_badge = new ClampedText(QString(), AppFont::ui(11.5, QFont::Medium), QorvTheme::muted(), 1, m_capsule);
    m_badge->setObjectName(QStringLiteral("projectBadge"));
    capsuleRow->addWidget(m_badge);
    header->addWidget(m_capsule, 0, Qt::AlignTop);
    column->addLayout(header);
    content->setParent(page);
    column->addWidget(content);
    column->addStretch(1);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);

    connect(controller, &DevWorkspaceController::selectionChanged, this, &DevPanelFrame::refreshBadge);
    connect(controller, &DevWorkspaceController::listsChanged, this, &DevPanelFrame::refreshBadge);
    refreshBadge();
}

QString DevPanelFrame::badgeText() const
{
    return m_badge->text();
}

void DevPanelFrame::refreshBadge()
{
    const OpsProjectRow* project = m_controller->selectedProject();
    m_badge->setText(project ? OutsideText::line(project->name) : QStringLiteral("No project"));
    // As wide as the name, up to a cap: the wrapping title beside it would otherwise squeeze it to nothing.
    m_capsule->setFixedWidth(std::min(m_badge->sizeHint().width() + 2 * capsulePadding, badgeMaximumWidth));
}
