#include "hub/JexHub.h"

#include "hub/AgentsScreen.h"
#include "hub/FlowsScreen.h"
#include "hub/JexHubController.h"
#include "hub/JexListScreenView.h"
#include "hub/JexTerminal.h"
#include "hub/KnowledgeScreen.h"
#include "ui/ComingSoon.h"
#include "ui/Divider.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// One module of the rail: its symbol in a 36 px square, tinted and filled while it is the module shown.
class RailButton final : public QAbstractButton
{
public:
    RailButton(const JexHubController::Module& module, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(module.icon)
    {
        setFixedSize(36, 36);
        setToolTip(module.name);
        setAccessibleName(module.name);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        const QColor accent = QorvTheme::primary().resolve(appearance);
        if (isChecked()) {
            QColor fill = accent;
            fill.setAlphaF(0.14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 9, 9);
        }
        Icon::paint(painter, QRectF(rect()), m_symbol, isChecked() ? accent : QorvTheme::muted().resolve(appearance),
                    15);
    }

private:
    QString m_symbol;
};

// The rail's background.
class Rail final : public QWidget
{
public:
    explicit Rail(QWidget* parent)
        : QWidget(parent)
    {
        setFixedWidth(56);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
    }
};
} // namespace

JexHub::JexHub(JexHubDependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_controller(new JexHubController(this))
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* rail = new Rail(this);
    auto* buttons = new QVBoxLayout(rail);
    buttons->setContentsMargins(0, 12, 0, 12);
    buttons->setSpacing(6);
    for (const JexHubController::Module& module : JexHubController::modules()) {
        auto* button = new RailButton(module, rail);
        button->setObjectName(module.id);
        connect(button, &QAbstractButton::clicked, m_controller, [this, id = module.id] {
            m_controller->setModule(id);
            // A press on the module shown keeps it checked.
            for (QWidget* other : std::as_const(m_railButtons))
                static_cast<QAbstractButton*>(other)->setChecked(other->objectName() == m_controller->module());
        });
        buttons->addWidget(button, 0, Qt::AlignHCenter);
        m_railButtons << button;
    }
    buttons->addStretch(1);
    m_layout->addWidget(rail);
    m_layout->addWidget(new Divider(Qt::Vertical, QorvTheme::border(), 1.0, this));
    connect(m_controller, &JexHubController::moduleChanged, this, &JexHub::showModule);
    showModule();
}

QWidget* JexHub::makeModule(const QString& id)
{
    const JexHubDependencies& d = m_dependencies;
    if (id == QStringLiteral("terminal"))
        return new JexTerminal(d.engine, d.clipboard, this);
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
    for (QWidget* button : std::as_const(m_railButtons))
        static_cast<QAbstractButton*>(button)->setChecked(button->objectName() == m_controller->module());
    if (m_screen) {
        m_layout->removeWidget(m_screen);
        // Gone at once: the terminal panel's shell ends with it.
        delete m_screen;
    }
    m_screen = makeModule(m_controller->module());
    m_layout->addWidget(m_screen, 1);
}

void JexHub::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
}
