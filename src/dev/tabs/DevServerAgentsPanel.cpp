#include "dev/tabs/DevServerAgentsPanel.h"

#include "dev/inspector/DevInspectorKit.h"
#include "dev/kit/DevCardKit.h"
#include "dev/tabs/DevProcessCounts.h"
#include "dev/tabs/DevServerAgents.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/PillButton.h"
#include "ui/TextLabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace DevServerAgentsPanelParts {
const QString relayNeedle = QStringLiteral("pavonet-agent-relay");
const QString tunnelNeedle = QStringLiteral("pavonet-agent-tunnel");

ClampedText* tileValue(QWidget* tile)
{
    return tile->findChildren<ClampedText*>().last();
}

QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new TextLabel(caption, AppFont::ui(10.5, QFont::DemiBold), TextLabel::Tone::Muted, cell));
    field->setParent(cell);
    layout->addWidget(field);
    return cell;
}
} // namespace DevServerAgentsPanelParts

using namespace DevServerAgentsPanelParts;

DevServerAgentsPanel::DevServerAgentsPanel(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_counts(new DevProcessCounts(controller->dependencies().processes, { relayNeedle, tunnelNeedle }, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* tiles = new QGridLayout;
    tiles->setSpacing(8);
    QWidget* relay = DevCardKit::browserSignal(QStringLiteral("Relay"), QString(), this);
    QWidget* tunnel = DevCardKit::browserSignal(QStringLiteral("Tunnel"), QString(), this);
    m_relay = tileValue(relay);
    m_tunnel = tileValue(tunnel);
    tiles->addWidget(relay, 0, 0);
    tiles->addWidget(tunnel, 0, 1);
    tiles->addWidget(DevCardKit::browserSignal(QStringLiteral("Server"), DevServerAgents::serverLogin(), this), 0, 2);
    for (int c = 0; c < 3; ++c)
        tiles->setColumnStretch(c, 1);
    column->addLayout(tiles);

    // Each button computes its line when pressed, from the fields as they are on screen.
    struct Action
    {
        QString title;
        QString symbol;
        bool primary;
        QString (*command)(const DevServerAgents&);
    };
    const Action actions[] = {
        { QStringLiteral("Relay"), QStringLiteral("network"), false,
          [](const DevServerAgents& a) { return a.relayCommand(); } },
        { QStringLiteral("Tunnel"), QStringLiteral("point.3.connected.trianglepath.dotted"), false,
          [](const DevServerAgents& a) { return a.tunnelCommand(); } },
        { QStringLiteral("Dry Run"), QStringLiteral("doc.text.magnifyingglass"), false,
          [](const DevServerAgents& a) { return a.serverAgentCommand(true); } },
        { QStringLiteral("Launch"), QStringLiteral("paperplane.fill"), true,
          [](const DevServerAgents& a) { return a.serverAgentCommand(false); } },
    };
    auto* buttons = new QGridLayout;
    buttons->setSpacing(8);
    int columnIndex = 0;
    for (const Action& action : actions) {
        auto* button = new PillButton(
            action.title, action.primary ? PillButton::primaryColors() : PillButton::secondaryColors(), this);
        button->setSymbol(action.symbol);
        button->setHeight(36);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QAbstractButton::clicked, this, [this, title = action.title, command = action.command] {
            DevServerAgents agents(*m_controller);
            agents.run(title, command(agents));
        });
        m_actions << button;
        buttons->setColumnStretch(columnIndex, 1);
        buttons->addWidget(button, 0, columnIndex++);
    }
    column->addLayout(buttons);

    const DevWorkspaceState& state = controller->state();
    m_name = new QLineEdit(state.serverAgentName, this);
    m_name->setPlaceholderText(QStringLiteral("worker-01"));
    m_role = new QLineEdit(state.serverAgentRole, this);
    m_role->setPlaceholderText(QStringLiteral("implementer"));
    for (QLineEdit* field : { m_name, m_role }) {
        field->setFont(AppFont::ui(12.5));
        field->setFixedHeight(32);
    }
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_controller->updateState([&](DevWorkspaceState& s) { s.serverAgentName = text; });
    });
    connect(m_role, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_controller->updateState([&](DevWorkspaceState& s) { s.serverAgentRole = text; });
    });
    auto* fields = new QGridLayout;
    fields->setSpacing(8);
    fields->addWidget(captioned(QStringLiteral("Agent"), m_name, this), 0, 0);
    fields->addWidget(captioned(QStringLiteral("Role"), m_role, this), 0, 1);
    column->addLayout(fields);

    m_task = new QPlainTextEdit(state.serverAgentTask, this);
    m_task->setFont(AppFont::ui(12.5));
    m_task->setMinimumHeight(78);
    m_task->setAccessibleName(QStringLiteral("Task"));
    m_task->setTabChangesFocus(true);
    connect(m_task, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_task->toPlainText();
        m_controller->updateState([&](DevWorkspaceState& s) { s.serverAgentTask = text; });
    });
    column->addWidget(captioned(QStringLiteral("Task"), m_task, this));

    QWidget* contract = DevInspectorKit::rows(this);
    const std::pair<const char*, const char*> terms[] = {
        { "Register", "work_agent rows under selected work_context" },
        { "Loop", "ops_inbox, dev_work_list, one bounded unit" },
        { "Report", "ops_report, heartbeats, tasks, bugs, memory, decisions" },
        { "Safety", "ops_* and dev_* relay only" },
    };
    for (const auto& [label, value] : terms)
        contract->layout()->addWidget(
            DevInspectorKit::keyValue(QString::fromLatin1(label), QString::fromLatin1(value), contract));
    column->addWidget(DevInspectorKit::section(QStringLiteral("Worker Contract"), contract, this));
    column->addWidget(DevInspectorKit::warningText(controller->context().safetyNote, this));

    connect(m_counts, &DevProcessCounts::changed, this, &DevServerAgentsPanel::refresh);
    connect(controller, &DevWorkspaceController::refreshed, m_counts, &DevProcessCounts::refresh);
    refresh();
    m_counts->refresh();
}

void DevServerAgentsPanel::refresh()
{
    m_relay->setText(m_counts->count(relayNeedle) > 0 ? QStringLiteral("running") : QStringLiteral("stopped"));
    m_tunnel->setText(m_counts->count(tunnelNeedle) > 0 ? QStringLiteral("running") : QStringLiteral("not visible"));
}

QString DevServerAgentsPanel::relayText() const
{
    return m_relay->text();
}

QString DevServerAgentsPanel::tunnelText() const
{
    return m_tunnel->text();
}
