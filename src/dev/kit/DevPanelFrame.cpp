#include "dev/kit/DevPanelFrame.h"

#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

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
    m_badge = new TextLabel(QString(), AppFont::ui(9.8, QFont::DemiBold), TextLabel::Tone::Primary, page);
    header->addWidget(m_badge, 0, Qt::AlignTop);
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
    m_badge->setText(project ? project->name.left(80) : QStringLiteral("No project"));
}
