#include "work/console/WorkModuleShell.h"

#include "ui/Divider.h"
#include "ui/QorvTheme.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkContextRail.h"
#include "work/console/WorkInspector.h"
#include "work/console/WorkTabBar.h"
#include "work/console/WorkTabContent.h"
#include "work/create/WorkCreateController.h"
#include "work/create/WorkCreateSheet.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkHeader.h"
#include "work/sessions/WorkBottomSessionBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int railWidth = 264;
constexpr int inspectorWidth = 326;
} // namespace

WorkModuleShell::WorkModuleShell(WorkConsoleController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    controller->setParent(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* railColumn = new WorkBox(WorkPaint { .fill = QorvTheme::panel() }, this);
    railColumn->setFixedWidth(railWidth);
    auto* railLayout = new QVBoxLayout(railColumn);
    railLayout->setContentsMargins(0, 0, 0, 0);
    m_rail = new WorkContextRail(controller, railColumn);
    railLayout->addWidget(m_rail);
    row->addWidget(railColumn);
    row->addWidget(new Divider(Qt::Vertical, QorvTheme::border(), 1.0, this));

    auto* main = new WorkBox(WorkPaint { .fill = QorvTheme::panel() }, this);
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    m_header = new WorkHeader(controller, main);
    mainColumn->addWidget(m_header);
    mainColumn->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, main));
    m_tabBar = new WorkTabBar(controller, main);
    mainColumn->addWidget(m_tabBar);
    mainColumn->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, main));
    m_content = new WorkTabContent(controller, main);
    mainColumn->addWidget(m_content, 1);
    mainColumn->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, main));
    m_sessionBar = new WorkBottomSessionBar(controller, main);
    mainColumn->addWidget(m_sessionBar);
    row->addWidget(main, 1);

    m_inspectorDivider = new Divider(Qt::Vertical, QorvTheme::border(), 1.0, this);
    row->addWidget(m_inspectorDivider);
    m_inspector = new WorkBox(WorkPaint { .fill = QorvTheme::panel() }, this);
    m_inspector->setFixedWidth(inspectorWidth);
    auto* inspectorLayout = new QVBoxLayout(m_inspector);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    m_inspectorContent = new WorkInspector(controller, m_inspector);
    inspectorLayout->addWidget(m_inspectorContent);
    row->addWidget(m_inspector);

    // Nothing is drawn over the columns until the first read has arrived, so the tab rule has run.
    main->setVisible(controller->loaded());
    connect(controller, &WorkConsoleController::loadedChanged, main, [main] { main->setVisible(true); });
    connect(controller->create(), &WorkCreateController::flowChanged, this, &WorkModuleShell::syncSheet);
    syncInspector();
}

WorkCreateSheet* WorkModuleShell::createSheet() const
{
    return m_sheet;
}

bool WorkModuleShell::showsInspector() const
{
    return !m_inspector->isHidden();
}

void WorkModuleShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    syncInspector();
}

void WorkModuleShell::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
}

void WorkModuleShell::syncInspector()
{
    const bool wide = width() >= inspectorMinimumWidth;
    m_inspectorDivider->setVisible(wide);
    m_inspector->setVisible(wide);
}

void WorkModuleShell::syncSheet()
{
    const std::optional<WorkCreateFlow>& flow = m_controller->create()->flow();
    if (m_sheet && (!flow || m_sheet->flow() != *flow)) {
        // The sheet may be inside its own button's signal: let it finish before it goes.
        m_sheet->hide();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    if (flow && !m_sheet) {
        m_sheet = new WorkCreateSheet(*flow, m_controller, this);
        m_sheet->open();
    }
}

void WorkModuleShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_controller->appeared();
}

void WorkModuleShell::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_controller->disappeared();
}
