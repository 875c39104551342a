#include "dev/tabs/DevTasksPanel.h"

#include "dev/kit/DevCardKit.h"
#include "dev/kit/DevSurface.h"
#include "dev/tabs/DevTasksTab.h"
#include "dev/terminal/DevTerminalRecords.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
#include "ui/TextLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

// One lane: its title, subtitle and count over its first cards, or "No items.". Its cards are kept by their items'
// ids.
struct DevTasksPanel::Lane
{
    QString title;
    DevSurface* box = nullptr;
    TextLabel* count = nullptr;
    QWidget* empty = nullptr;
    std::unique_ptr<RecordRows<WorkItemRecord>> cards;
};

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
    errorBar()->addLyingOver(m_column);

    auto* lanes = new QGridLayout;
    lanes->setSpacing(10);
    lanes->setColumnStretch(0, 1);
    lanes->setColumnStretch(1, 1);
    m_column->addLayout(lanes);
    for (const DevLane& lane : DevTasksTab::lanes()) {
        const int index = int(m_lanes.size());
        m_lanes.push_back(makeLane(lane));
        lanes->addWidget(m_lanes.back()->box, index / 2, index % 2);
    }
    auto* help = new QVBoxLayout;
    m_column->addLayout(help);
    m_help
        = std::make_unique<RecordBlock<DevDefinition>>(help, this, [](const DevDefinition& definition, QWidget* into) {
              return DevCardKit::definitionBlock(definition, into);
          });

    // Shell output brings no signal: whether the selected shell has a transcript to file is looked at again.
    refreshOn({ &DevWorkspaceController::devRowsChanged, &DevWorkspaceController::selectionChanged,
                &DevWorkspaceController::sessionsChanged },
              2000);
}

DevTasksPanel::~DevTasksPanel() = default;

std::unique_ptr<DevTasksPanel::Lane> DevTasksPanel::makeLane(const DevLane& lane)
{
    auto shown = std::make_unique<Lane>();
    shown->title = lane.title;
    auto* box = new DevSurface(QorvTheme::panelSecondary(), 0.65, QorvTheme::border(), 1.0, this);
    shown->box = box;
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
    shown->count = new TextLabel(QStringLiteral("0"), AppFont::ui(10.5, QFont::DemiBold), TextLabel::Tone::Muted, box);
    shown->count->setObjectName(QStringLiteral("count"));
    head->addWidget(shown->count);
    column->addLayout(head);
    auto* empty = new DevSurface(QorvTheme::panel(), 1.0, std::nullopt, 1.0, box);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(0, 12, 0, 12);
    emptyLayout->addWidget(new TextLabel(QStringLiteral("No items."), AppFont::ui(11.2), TextLabel::Tone::Muted, empty),
                           0, Qt::AlignHCenter);
    column->addWidget(empty);
    shown->empty = empty;
    shown->cards = std::make_unique<RecordRows<WorkItemRecord>>(
        column, column->count(), box, [](const WorkItemRecord& item) { return item.id; },
        [this](const WorkItemRecord& item, QWidget* parent) {
            return DevCardKit::taskCard(item, m_controller->context().area, parent);
        });
    shown->cards->setAfterHold([lane = shown.get()] { lane->empty->setVisible(lane->cards->count() == 0); });
    column->addStretch(1);
    return shown;
}

void DevTasksPanel::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    const bool transcript = DevSelections::terminalTranscriptAvailable(state);
    m_caption->setText(DevTasksTab::transcriptCaption(transcript));
    for (PillButton* pill : m_fromTerminal)
        pill->setEnabled(transcript);
    const auto shown = std::tuple(state.devWorkItems, state.devLaneItems, state.devCounts);
    if (m_shown == shown)
        return;
    m_shown = shown;
    rebuild();
}

void DevTasksPanel::rebuild()
{
    const DevWorkspaceState& state = m_controller->state();
    showTiles(DevTasksTab::tiles(state), 4);
    const QList<DevLane>& lanes = DevTasksTab::lanes();
    for (qsizetype i = 0; i < lanes.size() && i < qsizetype(m_lanes.size()); ++i) {
        Lane& lane = *m_lanes.at(size_t(i));
        // The lane's first cards were read for it, and its count counts every item of its statuses.
        const QList<WorkItemRecord> items = state.devLaneItems.value(i);
        lane.count->setText(QString::number(std::max<qsizetype>(state.devCounts.lanes.value(int(i)), items.size())));
        lane.cards->sync(items.mid(0, DevTasksTab::laneCardLimit));
        // Cards waiting under the pointer for it to leave still show.
        lane.empty->setVisible(lane.cards->count() == 0);
    }
    m_help->show(DevTasksTab::help(state));
}

QString DevTasksPanel::caption() const
{
    return m_caption->text();
}

const DevTasksPanel::Lane* DevTasksPanel::lane(const QString& title) const
{
    for (const auto& lane : m_lanes) {
        if (lane->title == title)
            return lane.get();
    }
    return nullptr;
}

int DevTasksPanel::laneCount(const QString& title) const
{
    const Lane* shown = lane(title);
    return shown ? shown->count->text().toInt() : -1;
}

QStringList DevTasksPanel::laneCards(const QString& title) const
{
    QStringList ids;
    if (const Lane* shown = lane(title)) {
        for (const QWidget* card : shown->cards->rows())
            ids << card->objectName().mid(5);
    }
    return ids;
}

QList<QWidget*> DevTasksPanel::cardWidgets(const QString& title) const
{
    QList<QWidget*> cards;
    if (const Lane* shown = lane(title)) {
        for (const auto* row : shown->cards->rows())
            cards << row->drawn();
    }
    return cards;
}
