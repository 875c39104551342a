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
    : QWidget(parent)
    , m_controller(controller)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_tiles = new QVBoxLayout;
    column->addLayout(m_tiles);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    const struct
    {
        const char* text;
        const char* symbol;
        bool primary;
    } buttons[] = { { "Task", "checklist", false },
                    { "Bug", "ladybug", true },
                    { "From Terminal", "terminal", false },
                    { "Terminal Bug", "exclamationmark.triangle", false } };
    for (const auto& button : buttons) {
        PillButton* pill = DevCardKit::pill(QString::fromLatin1(button.text), QString::fromLatin1(button.symbol),
                                            button.primary, 30, this);
        actions->addWidget(pill);
        m_buttons << pill;
    }
    actions->addStretch(1);
    m_caption = new TextLabel(QString(), AppFont::ui(10.8), TextLabel::Tone::Muted, this);
    actions->addWidget(m_caption);
    column->addLayout(actions);
    m_error = new MessageBar(this);
    column->addWidget(m_error);

    m_lanes = new QGridLayout;
    m_lanes->setSpacing(10);
    m_lanes->setColumnStretch(0, 1);
    m_lanes->setColumnStretch(1, 1);
    column->addLayout(m_lanes);
    m_help = new QVBoxLayout;
    column->addLayout(m_help);

    connect(m_buttons[0], &QAbstractButton::clicked, this,
            [this] { showResult(DevTasksTab(*m_controller).createQuickTask().error()); });
    connect(m_buttons[1], &QAbstractButton::clicked, this,
            [this] { showResult(DevTasksTab(*m_controller).createQuickBug().error()); });
    connect(m_buttons[2], &QAbstractButton::clicked, this,
            [this] { showResult(DevTerminalRecords(*m_controller).createTerminalTask().error()); });
    connect(m_buttons[3], &QAbstractButton::clicked, this,
            [this] { showResult(DevTerminalRecords(*m_controller).createTerminalBug().error()); });
    connect(m_error, &MessageBar::dismissRequested, this, [this] { m_error->setText(QString()); });
    connect(controller, &DevWorkspaceController::devRowsChanged, this, &DevTasksPanel::refresh);
    connect(controller, &DevWorkspaceController::selectionChanged, this, &DevTasksPanel::refresh);
    connect(controller, &DevWorkspaceController::sessionsChanged, this, &DevTasksPanel::refresh);
    // Shell output brings no signal: whether the selected shell has a transcript to file is looked at again.
    m_transcriptCheck.setInterval(2000);
    connect(&m_transcriptCheck, &QTimer::timeout, this, &DevTasksPanel::refresh);
    m_transcriptCheck.start();
    refresh();
}

void DevTasksPanel::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    const bool transcript = DevSelections::terminalTranscriptAvailable(state);
    m_caption->setText(DevTasksTab::transcriptCaption(transcript));
    m_buttons[2]->setEnabled(transcript);
    m_buttons[3]->setEnabled(transcript);
    if (m_shownItems == state.devWorkItems)
        return;
    m_shownItems = state.devWorkItems;
    rebuild();
}

void DevTasksPanel::rebuild()
{
    const DevWorkspaceState& state = m_controller->state();
    clearLayoutLater(m_tiles);
    m_tiles->addLayout(DevCardKit::tileGrid(DevTasksTab::tiles(state), 4, this));
    clearLayoutLater(m_lanes);
    const QList<DevLane>& lanes = DevTasksTab::lanes();
    for (qsizetype i = 0; i < lanes.size(); ++i)
        m_lanes->addWidget(makeLane(lanes.at(i), DevTasksTab::laneItems(state.devWorkItems, lanes.at(i)),
                                    m_controller->context().area, this),
                           int(i / 2), int(i % 2));
    clearLayoutLater(m_help);
    m_help->addWidget(DevCardKit::definitionBlock(DevTasksTab::help(state), this));
}

void DevTasksPanel::showResult(const QString& error)
{
    m_error->setText(error);
}

PillButton* DevTasksPanel::button(const QString& caption) const
{
    return DevCardKit::pillByText(m_buttons, caption);
}

QString DevTasksPanel::caption() const
{
    return m_caption->text();
}

QString DevTasksPanel::errorText() const
{
    return m_error->text();
}

QWidget* DevTasksPanel::shownLane(const QString& lane) const
{
    // Lanes of an earlier drawing wait hidden for their deletion.
    for (QWidget* box : findChildren<QWidget*>(QStringLiteral("lane:") + lane)) {
        if (!(box->isHidden() && box->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            return box;
    }
    return nullptr;
}

int DevTasksPanel::laneCount(const QString& lane) const
{
    const QWidget* box = shownLane(lane);
    const auto* count = box ? box->findChild<QLabel*>(QStringLiteral("count")) : nullptr;
    return count ? count->text().toInt() : -1;
}

QStringList DevTasksPanel::laneCards(const QString& lane) const
{
    QStringList ids;
    const QWidget* box = shownLane(lane);
    if (!box)
        return ids;
    for (const QWidget* card : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (card->objectName().startsWith(QLatin1String("task:")))
            ids << card->objectName().mid(5);
    }
    return ids;
}
