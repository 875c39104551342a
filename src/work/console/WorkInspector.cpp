#include "work/console/WorkInspector.h"

#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/EmptyState.h"
#include "ui/FocusRing.h"
#include "ui/QorvTheme.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkConsoleRules.h"
#include "work/console/WorkDisplayLists.h"
#include "work/create/WorkCreateController.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkColors.h"
#include "work/kit/WorkScroll.h"
#include "work/kit/WorkSection.h"
#include "work/kit/WorkText.h"
#include "work/rows/WorkActivityRow.h"
#include "work/rows/WorkAgentRow.h"
#include "work/rows/WorkEvidenceRow.h"
#include "work/rows/WorkItemRow.h"
#include "work/surfaces/WorkSafetyPanel.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

// A tab of the picker: the selected one white on the foreground colour, the others muted.
class InspectorTabButton final : public QAbstractButton
{
public:
    InspectorTabButton(const QString& title, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        setFixedHeight(28);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush((isChecked() ? QorvTheme::foreground() : QorvTheme::panelSecondary()).resolve(appearance));
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
        painter.setFont(AppFont::ui(11, isChecked() ? QFont::DemiBold : QFont::Normal));
        // On the foreground fill the label takes the panel colour, as the tab bar's does: white in the light
        // appearance, where plain white would vanish on the light fill of the dark one.
        painter.setPen((isChecked() ? QorvTheme::panel() : QorvTheme::muted()).resolve(appearance));
        painter.drawText(rect(), Qt::AlignCenter, text());
        FocusRing::paint(painter, this, QRectF(rect()), 7);
    }
};

// A quick action: its title over its subtitle on a framed tile.
class QuickActionTile final : public QAbstractButton
{
public:
    QuickActionTile(const QString& title, const QString& subtitle, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(46);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(3);
        column->addWidget(new WorkText(title, AppFont::ui(11.8, QFont::DemiBold), QorvTheme::foreground(), 1, this));
        column->addWidget(new WorkText(subtitle, AppFont::ui(10.5), QorvTheme::muted(), 2, this));
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        WorkPaint { .fill = QorvTheme::panelSecondary(), .stroke = QorvTheme::border(), .radius = 8 }.paint(
            painter, rect(), this);
        FocusRing::paint(painter, this, QRectF(rect()), 8);
    }
};

void addEmpty(QVBoxLayout* layout, const QString& title, const QString& subtitle, const QColor& accent, QWidget* parent)
{
    layout->addWidget(new EmptyState(title, subtitle, accent, parent));
}
} // namespace

WorkInspector::WorkInspector(WorkConsoleController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_contentLayout(new QVBoxLayout)
{
    const WorkConsoleConfig& config = controller->config();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new WorkBox(WorkPaint { .fill = QorvTheme::panelSecondary() }, this);
    header->setFixedHeight(48);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(11, 0, 14, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        new WorkText(config.module + u" CONTROL"_s, AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1, header));
    titles->addWidget(
        new WorkText(config.inspectorTitle, AppFont::ui(13, QFont::DemiBold), QorvTheme::foreground(), 1, header));
    headerRow->addLayout(titles, 1);
    headerRow->addWidget(new WorkBadge(u"live"_s, QColor::fromRgb(WorkColors::green), header));
    column->addWidget(header);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));

    auto* picker = new QHBoxLayout;
    picker->setContentsMargins(8, 8, 8, 8);
    picker->setSpacing(5);
    for (WorkInspectorTab tab : allWorkInspectorTabs()) {
        auto* button = new InspectorTabButton(workInspectorTabRawValue(tab), this);
        connect(button, &QAbstractButton::clicked, controller, [controller, tab, button] {
            // The picker shows the controller's tab, not the button's own toggling.
            button->setChecked(controller->inspectorTab() == tab);
            controller->setInspectorTab(tab);
        });
        picker->addWidget(button, 1);
        m_tabButtons.append(button);
    }
    column->addLayout(picker);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));

    auto* scroll = new QScrollArea(this);
    auto* innerLayout = new QVBoxLayout(workScrollContent(scroll));
    innerLayout->setContentsMargins(10, 10, 10, 10);
    innerLayout->setSpacing(0);
    innerLayout->addLayout(m_contentLayout);
    innerLayout->addStretch(1);
    column->addWidget(scroll, 1);

    // A new snapshot often comes with a new context or tab: they are drawn together, once.
    const auto changed = [this] { m_changed.request(); };
    connect(controller, &WorkConsoleController::inspectorTabChanged, this, changed);
    connect(controller, &WorkConsoleController::snapshotChanged, this, changed);
    connect(controller, &WorkConsoleController::selectedContextChanged, this, changed);
    refresh();
}

void WorkInspector::refresh()
{
    const WorkInspectorTab tab = m_controller->inspectorTab();
    for (qsizetype i = 0; i < m_tabButtons.size(); ++i)
        m_tabButtons.at(i)->setChecked(allWorkInspectorTabs().at(i) == tab);

    const WorkConsoleSnapshot& snapshot = m_controller->snapshot();
    const WorkConsoleConfig& config = m_controller->config();
    Shown shown;
    shown.tab = tab;
    switch (tab) {
    case WorkInspectorTab::Team:
        shown.agents = snapshot.agents;
        shown.timeline = WorkDisplayLists::opsTimeline(config, snapshot);
        for (const WorkQuickActionSeed& action :
             WorkConsoleRules::contextualQuickActions(config, m_controller->selectedPersistentContext()))
            shown.quickActions.append({ action.title, action.subtitle });
        break;
    case WorkInspectorTab::Tasks:
        shown.items = snapshot.items;
        break;
    case WorkInspectorTab::Evidence:
        shown.evidence = snapshot.evidence;
        break;
    case WorkInspectorTab::Safety:
        shown.decisions = snapshot.decisions;
        break;
    }
    if (m_shown == shown)
        return;
    build(shown);
    m_shown = shown;
}

void WorkInspector::build(const Shown& shown)
{
    if (m_content) {
        m_contentLayout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    const WorkConsoleConfig& config = m_controller->config();
    const QColor accent = QColor::fromRgb(config.accent);
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    switch (shown.tab) {
    case WorkInspectorTab::Team: {
        auto* agents = new WorkSection(u"Agents"_s, m_content);
        if (shown.agents.isEmpty())
            addEmpty(agents->content(), u"No agents yet"_s, u"Agents appear when created via work_agent."_s, accent,
                     agents);
        for (const WorkAgentSeed& agent : shown.agents)
            agents->content()->addWidget(new WorkAgentRow(agent, accent, agents));
        column->addWidget(agents);
        if (config.isOps()) {
            auto* timeline = new WorkSection(u"Timeline"_s, m_content);
            if (shown.timeline.isEmpty())
                addEmpty(timeline->content(), u"No timeline yet"_s,
                         u"Decisions, evidence, and messages appear here from the selected ops context."_s, accent,
                         timeline);
            for (const OpsTimelineEvent& event : shown.timeline)
                timeline->content()->addWidget(
                    new WorkActivityRow(event.label, event.title, event.detail, accent, timeline));
            column->addWidget(timeline);
        }
        auto* actions = new WorkSection(u"Quick Actions"_s, m_content);
        if (shown.quickActions.isEmpty()) {
            addEmpty(actions->content(), u"No quick actions yet"_s,
                     u"Quick actions appear when a real work_context is selected."_s, accent, actions);
        } else {
            auto* grid = new QGridLayout;
            grid->setHorizontalSpacing(6);
            grid->setVerticalSpacing(6);
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 1);
            for (qsizetype i = 0; i < shown.quickActions.size(); ++i) {
                const auto& [title, subtitle] = shown.quickActions.at(i);
                auto* tile = new QuickActionTile(title, subtitle, actions);
                connect(
                    tile, &QAbstractButton::clicked, m_controller,
                    [create = m_controller->create(), title, subtitle] { create->beginQuickAction(title, subtitle); });
                grid->addWidget(tile, int(i / 2), int(i % 2));
            }
            actions->content()->addLayout(grid);
        }
        column->addWidget(actions);
        break;
    }
    case WorkInspectorTab::Tasks: {
        auto* items = new WorkSection(u"Open Work"_s, m_content);
        if (shown.items.isEmpty())
            addEmpty(items->content(), u"No work items yet"_s,
                     u"Tasks and tickets appear when created via work_item."_s, accent, items);
        for (const WorkItemSeed& item : shown.items)
            items->content()->addWidget(new WorkItemRow(item, accent, items));
        column->addWidget(items);
        break;
    }
    case WorkInspectorTab::Evidence: {
        auto* evidence = new WorkSection(u"Evidence"_s, m_content);
        if (shown.evidence.isEmpty())
            addEmpty(evidence->content(), u"No evidence yet"_s, u"Evidence appears when attached via work_evidence."_s,
                     accent, evidence);
        for (const WorkEvidenceSeed& entry : shown.evidence)
            evidence->content()->addWidget(new WorkEvidenceRow(entry, accent, evidence));
        column->addWidget(evidence);
        break;
    }
    case WorkInspectorTab::Safety: {
        auto* safety = new WorkSafetyPanel(accent, m_content);
        safety->setDecisions(shown.decisions);
        column->addWidget(safety);
        break;
    }
    }
    m_contentLayout->addWidget(m_content);
}

QStringList WorkInspector::sectionTitles() const
{
    QStringList titles;
    if (!m_content)
        return titles;
    for (const QObject* child : m_content->children()) {
        if (const auto* section = qobject_cast<const WorkSection*>(child))
            titles.append(section->findChild<WorkText*>(QString(), Qt::FindDirectChildrenOnly)->text());
        else if (qobject_cast<const WorkSafetyPanel*>(child))
            titles.append(u"SAFETY"_s);
    }
    return titles;
}

QStringList WorkInspector::emptyTitles() const
{
    QStringList titles;
    if (!m_content)
        return titles;
    for (const EmptyState* empty : m_content->findChildren<EmptyState*>())
        titles.append(empty->title());
    return titles;
}

QList<QAbstractButton*> WorkInspector::quickActionTiles() const
{
    QList<QAbstractButton*> tiles;
    if (!m_content)
        return tiles;
    for (QAbstractButton* button : m_content->findChildren<QAbstractButton*>()) {
        if (dynamic_cast<QuickActionTile*>(button))
            tiles.append(button);
    }
    return tiles;
}
