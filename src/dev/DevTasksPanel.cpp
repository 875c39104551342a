#include "dev/DevTasksPanel.h"

#include "dev/DevCardKit.h"
#include "dev/DevSelections.h"
#include "dev/DevSurface.h"
#include "dev/DevTasksTab.h"
#include "dev/DevTerminalRecords.h"
#include "dev/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/ClearLayoutLater.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace DevTasksPanelParts {
// One lane: its title, subtitle and count over its first cards, or "No items.".
QWidget* makeLane(const DevLane& lane, const QList<WorkItemRecord>& items, WorkConsoleArea area, QWidget* parent)
{
    auto* box = new DevSurface(QorvTheme::panelSecondary(), 0.65, QorvTheme::border(), 1.0, parent);
    box->setObjectName(QStringLiteral("lane:") + lane.title);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(new ClampedText(lane.title, AppFont::ui(12.2, QFont::DemiBold), QorvTheme::foreground(), 1, box));
    titles->addWidget(new ClampedText(lane.subtitle, AppFont::ui(10.3), QorvTheme::muted(), 1, box));
    head->addLayout(titles, 1);
    auto* count
        = new TextLabel(QString::number(items.size()), AppFont::ui(10.5, QFont::DemiBold), TextLabel::Tone::Muted, box);
    count->setObjectName(QStringLiteral("count"));
    head->addWidget(count);
    column->addLayout(head);
    if (items.isEmpty()) {
        auto* empty = new DevSurface(QorvTheme::panel(), 1.0, std::nullopt, 1.0, box);
        auto* emptyLayout = new QVBoxLayout(empty);
        emptyLayout->setContentsMargins(0, 12, 0, 12);
        emptyLayout->addWidget(
            new TextLabel(QStringLiteral("No items."), AppFont::ui(11.2), TextLabel::Tone::Muted, empty), 0,
            Qt::AlignHCenter);
        column->addWidget(empty);
    } else {
        for (const WorkItemRecord& item : items.mid(0, DevTasksTab::laneCardLimit))
            column->addWidget(DevCardKit::taskCard(item, area, box));
    }
    column->addStretch(1);
    return box;
}
} // namespace DevTasksPanelParts

using namespace DevTasksPanelParts;

DevTasksPanel::DevTasksPanel(DevWorkspaceController* controller, QWidget* parent)
    : DevTabPanel(controller, parent)
{
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    connect(addPill(actions, "Task", "checklist"), &QAbstractButton::clicked, this,
            [this] { showError(DevTasksTab(*m_controller).createQuickTask().error()); });
    connect(addPill(actions, "Bug", "ladybug", true), &QAbstractButton::clicked, this,
            [this] { showError(DevTasksTab(*m_controller).createQuickBug().error()); });
    m_fromTerminal << addPill(actions, "From Terminal", "terminal")
                   << addPill(actions, "Terminal Bug", "exclamationmark.triangle");
    connect(m_fromTerminal[0], &QAbstractButton::clicked, this,
            [this] { showError(DevTerminalRecords(*m_controller).createTerminalTask().error()); });
    connect(m_fromTerminal[1], &QAbstractButton::clicked, this,
            [this] { showError(DevTerminalRecords(*m_controller).createTerminalBug().error()); });
    actions->addStretch(1);
    m_caption = new TextLabel(QString(), AppFont::ui(10.8), TextLabel::Tone::Muted, this);
    actions->addWidget(m_caption);
    m_column->addLayout(actions);
    m_column->addWidget(errorBar());

    m_lanes = new QGridLayout;
    m_lanes->setSpacing(10);
    m_lanes->setColumnStretch(0, 1);
    m_lanes->setColumnStretch(1, 1);
    m_column->addLayout(m_lanes);
    m_help = new QVBoxLayout;
    m_column->addLayout(m_help);

    // Shell output brings no signal: whether the selected shell has a transcript to file is looked at again.
    refreshOn({ &DevWorkspaceController::devRowsChanged, &DevWorkspaceController::selectionChanged,
                &DevWorkspaceController::sessionsChanged },
              2000);
}

void DevTasksPanel::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    const bool transcript = DevSelections::terminalTranscriptAvailable(state);
    m_caption->setText(DevTasksTab::transcriptCaption(transcript));
    for (PillButton* pill : m_fromTerminal)
        pill->setEnabled(transcript);
    if (m_shownItems == state.devWorkItems)
        return;
    m_shownItems = state.devWorkItems;
    rebuild();
}

void DevTasksPanel::rebuild()
{
    const DevWorkspaceState& state = m_controller->state();
    showTiles(DevTasksTab::tiles(state), 4);
    clearLayoutLater(m_lanes);
    const QList<DevLane>& lanes = DevTasksTab::lanes();
    for (qsizetype i = 0; i < lanes.size(); ++i)
        m_lanes->addWidget(makeLane(lanes.at(i), DevTasksTab::laneItems(state.devWorkItems, lanes.at(i)),
                                    m_controller->context().area, this),
                           int(i / 2), int(i % 2));
    clearLayoutLater(m_help);
    m_help->addWidget(DevCardKit::definitionBlock(DevTasksTab::help(state), this));
}

QString DevTasksPanel::caption() const
{
    return m_caption->text();
}

int DevTasksPanel::laneCount(const QString& lane) const
{
    const QWidget* box = shownChild(QStringLiteral("lane:") + lane);
    const auto* count = box ? box->findChild<QLabel*>(QStringLiteral("count")) : nullptr;
    return count ? count->text().toInt() : -1;
}

QStringList DevTasksPanel::laneCards(const QString& lane) const
{
    QStringList ids;
    const QWidget* box = shownChild(QStringLiteral("lane:") + lane);
    if (!box)
        return ids;
    for (const QWidget* card : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (card->objectName().startsWith(QLatin1String("task:")))
            ids << card->objectName().mid(5);
    }
    return ids;
}
