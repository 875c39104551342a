#include "hub/JexHub.h"

#include "hub/AgentsScreen.h"
#include "hub/FlowsScreen.h"
#include "hub/JexHubController.h"
#include "hub/JexListScreenView.h"
#include "hub/JexTerminal.h"
#include "hub/KnowledgeScreen.h"
#include "ui/ComingSoon.h"
#include "ui/Divider.h"
#include "ui/ModuleRail.h"
#include "ui/QorvTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

JexHub::JexHub(JexHubDependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_controller(new JexHubController(this))
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_rail = new ModuleRail(this);
    for (const JexHubController::Module& module : JexHubController::modules()) {
        auto* button = new ModuleRailButton(module.id, module.icon, module.name, QorvTheme::primary(), m_rail);
        connect(button, &QAbstractButton::clicked, m_controller, [this, id = module.id] {
            m_controller->setModule(id);
            // A press on the module shown keeps it checked.
            m_rail->setCurrent(m_controller->module());
        });
        m_rail->addButton(button);
    }
    m_layout->addWidget(m_rail);
    m_layout->addWidget(new Divider(Qt::Vertical, QorvTheme::border(), 1.0, this));
    connect(m_controller, &JexHubController::moduleChanged, this, &JexHub::showModule);
    showModule();
}

QWidget* JexHub::makeModule(const QString& id)
{
    const JexHubDependencies& d = m_dependencies;
    if (id == QStringLiteral("terminal"))
        return new JexTerminal(d.engine, d.clipboard, d.sessions, this);
    if (id == QStringLiteral("console")) {
        if (d.workConsole)
            return d.workConsole(this);
        return new ComingSoon(QStringLiteral("Work Console"), QStringLiteral("rectangle.3.group"), this);
    }
    if (id == QStringLiteral("flows"))
        return new JexListScreenView(new FlowsScreen(*d.db, d.dbPath, d.engine, d.dispatcher), this);
    if (id == QStringLiteral("agents"))
        return new JexListScreenView(new AgentsScreen(*d.db, d.dbPath, d.engine, d.dispatcher), this);
    return new JexListScreenView(new KnowledgeScreen(*d.db, d.dbPath, d.engine, d.dispatcher), this);
}

void JexHub::showModule()
{
    m_rail->setCurrent(m_controller->module());
    if (m_screen) {
        m_layout->removeWidget(m_screen);
        // Gone at once; a terminal panel's shell stays in the session store.
        delete m_screen;
    }
    m_screen = makeModule(m_controller->module());
    m_layout->addWidget(m_screen, 1);
}

void JexHub::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
}
