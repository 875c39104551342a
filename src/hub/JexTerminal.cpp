#include "hub/JexTerminal.h"

#include "hub/JexTerminalController.h"
#include "terminal/JexTermView.h"
#include "terminal/TerminalSessionStore.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString subtitle = QStringLiteral("Run  claude  or  codex  here — they drive your inbox via the local MCP.");
const QColor runningGreen = QColor::fromRgb(0x2F7D4C);

// The 7 px status dot.
class Dot final : public QWidget
{
public:
    explicit Dot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(7, 7);
    }
    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// The header band, on the secondary panel colour.
class HeaderBand final : public QWidget
{
public:
    explicit HeaderBand(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(46);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
    }
};
} // namespace

JexTerminal::JexTerminal(EngineManager* engine, Clipboard* clipboard, TerminalSessionStore* sessions, QWidget* parent)
    : QWidget(parent)
    , m_controller(new JexTerminalController(engine, clipboard, this))
{
    auto* header = new HeaderBand(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    row->addWidget(new SymbolLabel(QStringLiteral("terminal"), QorvTheme::primary(), 15, header));
    row->addWidget(new TextLabel(QStringLiteral("Jex Terminal"), AppFont::ui(14, QFont::DemiBold),
                                 TextLabel::Tone::Foreground, header));
    auto* sub = new TextLabel(subtitle, AppFont::ui(11), TextLabel::Tone::Muted, header);
    sub->setMinimumWidth(40);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sub->setToolTip(subtitle);
    row->addWidget(sub, 1);

    auto* mcp = new QHBoxLayout;
    mcp->setSpacing(5);
    auto* dot = new Dot(header);
    m_mcpDot = dot;
    m_mcpText = new TextLabel(QString(), AppFont::ui(11), TextLabel::Tone::Muted, header);
    mcp->addWidget(dot, 0, Qt::AlignVCenter);
    mcp->addWidget(m_mcpText);
    row->addLayout(mcp);

    m_quickStart = new QToolButton(header);
    m_quickStart->setText(QStringLiteral("Quick start"));
    m_quickStart->setFont(AppFont::ui(12));
    ThemeTint::follow(m_quickStart, QStringLiteral("icon"), [button = m_quickStart](Appearance appearance) {
        button->setIcon(Icon::icon(QStringLiteral("wand.and.stars"), QorvTheme::foreground().resolve(appearance), 12));
    });
    m_quickStart->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_quickStart->setAutoRaise(true);
    m_quickStart->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_quickStart);
    connect(menu->addAction(QStringLiteral("Add inbox MCP to Claude Code")), &QAction::triggered, m_controller,
            &JexTerminalController::addInboxMcpToClaudeCode);
    connect(menu->addAction(QStringLiteral("Launch Claude Code")), &QAction::triggered, m_controller,
            &JexTerminalController::launchClaudeCode);
    connect(menu->addAction(QStringLiteral("Launch Codex")), &QAction::triggered, m_controller,
            &JexTerminalController::launchCodex);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Copy MCP add command")), &QAction::triggered, m_controller,
            &JexTerminalController::copyMcpAddCommand);
    m_quickStart->setMenu(menu);
    row->addWidget(m_quickStart);

    m_term = sessions ? new JexTermView(m_controller->handle(), sessions->terminal(sessionOwner), this)
                      : new JexTermView(m_controller->handle(), std::nullopt, std::nullopt, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));
    layout->addWidget(m_term, 1);

    connect(m_controller, &JexTerminalController::mcpStateChanged, this, &JexTerminal::refreshMcpState);
    refreshMcpState();
}

void JexTerminal::refreshMcpState()
{
    static_cast<Dot*>(m_mcpDot)->setColor(
        m_controller->mcpRunning() ? runningGreen : QorvTheme::systemOrange().resolve(QorvTheme::appearanceOf(this)));
    m_mcpText->setText(m_controller->mcpStateText());
}
