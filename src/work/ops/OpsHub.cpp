#include "work/ops/OpsHub.h"

#include "ui/Divider.h"
#include "ui/ModuleRail.h"
#include "ui/QorvTheme.h"
#include "work/ops/OpsFinanceController.h"
#include "work/ops/OpsFinanceScreen.h"
#include "work/ops/OpsHomeController.h"
#include "work/ops/OpsHomeScreen.h"
#include "work/ops/OpsHubController.h"

#include <QHBoxLayout>
#include <QPainter>

OpsHub::OpsHub(OpsHubDependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_controller(new OpsHubController(this))
    , m_layout(new QHBoxLayout(this))
    , m_rail(new ModuleRail(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    for (const OpsHubController::Module& module : OpsHubController::modules()) {
        auto* button = new ModuleRailButton(module.id, module.icon, module.name, ThemeColor::fixed(accentRgb), m_rail);
        connect(button, &QAbstractButton::clicked, m_controller, [this, id = module.id] {
            m_controller->setModule(id);
            // A press on the module shown keeps it checked.
            m_rail->setCurrent(m_controller->module());
        });
        m_rail->addButton(button);
    }
    m_layout->addWidget(m_rail);
    m_layout->addWidget(new Divider(Qt::Vertical, QorvTheme::border(), 1.0, this));
    connect(m_controller, &OpsHubController::moduleChanged, this, &OpsHub::showModule);
    showModule();
}

QWidget* OpsHub::makeModule(const QString& id)
{
    const OpsHubDependencies& d = m_dependencies;
    if (const std::optional<WorkConsoleTab> tab = OpsHubController::consoleTab(id); tab && d.workConsole)
        return d.workConsole(*tab, this);
    if (id == QStringLiteral("finance"))
        return new OpsFinanceScreen(new OpsFinanceController(*d.db, d.dbPath, d.engine), this);
    auto* home
        = new OpsHomeScreen(new OpsHomeController(*d.db, d.dbPath, d.engine), ThemeColor::fixed(accentRgb), this);
    // The groups' Open buttons show the console's terminal chat.
    connect(home, &OpsHomeScreen::moduleRequested, m_controller, &OpsHubController::setModule);
    return home;
}

void OpsHub::showModule()
{
    m_rail->setCurrent(m_controller->module());
    if (m_screen) {
        m_layout->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screen = makeModule(m_controller->module());
    m_layout->addWidget(m_screen, 1);
}

void OpsHub::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
}
