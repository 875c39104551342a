#include "dev/tabs/DevTeamPanel.h"

#include "dev/kit/DevCardKit.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/ClampedText.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
#include "ui/Spinner.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

DevTeamPanel::DevTeamPanel(DevWorkspaceController* controller, QWidget* parent)
    : DevTabPanel(controller, parent)
{
    auto* columns = new QHBoxLayout;
    columns->setSpacing(10);
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(DevCardKit::sectionLabel(QStringLiteral("Workspace Members"), this));
    m_members = new QVBoxLayout;
    m_members->setSpacing(8);
    left->addLayout(m_members);
    auto* syncRow = new QHBoxLayout;
    syncRow->setSpacing(8);
    connect(addPill(syncRow, "Sync Members", "arrow.clockwise"), &QAbstractButton::clicked, this,
            [this] { DevTeamTab(*m_controller).syncMembers(); });
    m_syncing = new Spinner(QorvTheme::muted().resolve(QorvTheme::appearanceOf(this)), 1.5, 14, this);
    syncRow->addWidget(m_syncing);
    syncRow->addStretch(1);
    left->addLayout(syncRow);
    left->addStretch(1);
    columns->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(DevCardKit::sectionLabel(QStringLiteral("Running Work"), this));
    m_running = new QVBoxLayout;
    m_running->setSpacing(8);
    right->addLayout(m_running);
    // Handoffs to whoever works on the project: a question to answer, an order for its agent terminals.
    auto* handoffs = new QHBoxLayout;
    handoffs->setSpacing(8);
    for (const auto& [text, symbol, sheet] :
         { std::tuple { "Create Ask", "questionmark.bubble", DevWorkspaceSheet::OpsAsk },
           std::tuple { "Create Order", "paperplane", DevWorkspaceSheet::OpsOrder } })
        connect(addPill(handoffs, text, symbol), &QAbstractButton::clicked, this,
                [this, sheet] { m_controller->setSheetPresented(sheet, true); });
    handoffs->addStretch(1);
    right->addLayout(handoffs);
    right->addStretch(1);
    columns->addLayout(right, 1);
    m_column->addLayout(columns);

    m_column->addWidget(DevCardKit::sectionLabel(QStringLiteral("Agent Roles"), this));
    auto* roles = new QHBoxLayout;
    roles->setSpacing(8);
    for (const auto& [name, tool, symbol] :
         { std::tuple { "Codex", "codex", "terminal" }, std::tuple { "Claude", "claude", "sparkles" },
           std::tuple { "Browser", "browser", "globe" } })
        connect(addPill(roles, name, symbol), &QAbstractButton::clicked, this,
                [this, agentName = QString::fromLatin1(name), agentTool = QString::fromLatin1(tool)] {
                    showError(DevTeamTab(*m_controller).registerAgent(agentName, agentTool).error());
                });
    roles->addStretch(1);
    m_column->addLayout(roles);
    m_column->addWidget(errorBar());
    m_agents = new QVBoxLayout;
    m_agents->setSpacing(8);
    m_column->addLayout(m_agents);

    m_member
        = std::make_unique<RecordBlock<DevMemberCard>>(m_members, this, [](const DevMemberCard& member, QWidget* into) {
              return DevCardKit::memberCard(member, into);
          });
    m_memberNote = DevCardKit::emptyText(QString(), this);
    m_members->addWidget(m_memberNote);
    m_noRunning = DevCardKit::emptyText(QStringLiteral("No project terminals are active."), this);
    m_running->addWidget(m_noRunning);
    m_runningRows = std::make_unique<RecordRows<DevPresenceCard>>(
        m_running, 1, this, [](const DevPresenceCard& card) { return card.title; },
        [](const DevPresenceCard& card, QWidget* into) { return DevCardKit::sessionCard(card, into); });
    m_noAgents = DevCardKit::definitionBlock(DevTeamTab::noAgentsHelp(), this);
    m_agents->addWidget(m_noAgents);
    m_agentRows = std::make_unique<RecordRows<WorkAgentRecord>>(
        m_agents, 1, this, [](const WorkAgentRecord& agent) { return agent.id; },
        [](const WorkAgentRecord& agent, QWidget* into) {
            QWidget* card
                = DevCardKit::compactRow(agent.displayName(), DevCardRules::agentMeta(agent),
                                         DevCardRules::agentBody(agent), DevCardRules::agentTone(agent), into);
            card->setObjectName(QStringLiteral("agent:") + agent.name);
            return card;
        });

    if (WebSync* webSync = controller->dependencies().webSync) {
        // A sync that ends after the tab is gone changes nothing here: the connections end with the panel.
        connect(webSync, &WebSync::changed, this, &DevTeamPanel::refresh);
        connect(webSync, &WebSync::workspacesChanged, this, &DevTeamPanel::refresh);
        connect(webSync, &WebSync::selectedWorkspaceIdChanged, this, &DevTeamPanel::refresh);
    }
    // The terminals' ages change without a signal.
    refreshOn({ &DevWorkspaceController::devRowsChanged, &DevWorkspaceController::selectionChanged,
                &DevWorkspaceController::sessionsChanged, &DevWorkspaceController::listsChanged },
              5000);
}

void DevTeamPanel::refresh()
{
    const WebSync* webSync = m_controller->dependencies().webSync;
    m_syncing->setVisible(webSync && webSync->syncing());
    const DevTeamTab tab(*m_controller);
    Shown shown { tab.tiles(), tab.member(), tab.memberNote(), tab.runningWork(QDateTime::currentMSecsSinceEpoch()),
                  m_controller->state().devAgents };
    if (m_shown == shown)
        return;
    rebuild(shown);
    m_shown = std::move(shown);
}

void DevTeamPanel::rebuild(const Shown& shown)
{
    showTiles(shown.tiles, 3);
    m_member->show(shown.member);
    m_memberNote->setText(shown.memberNote);
    m_noRunning->setVisible(shown.running.isEmpty());
    m_runningRows->sync(shown.running);
    m_noAgents->setVisible(shown.agents.isEmpty());
    m_agentRows->sync(shown.agents);
}

DevTeamPanel::~DevTeamPanel() = default;

QList<QWidget*> DevTeamPanel::cardWidgets() const
{
    QList<QWidget*> cards;
    for (const auto* row : m_runningRows->rows())
        cards << row->drawn();
    for (const auto* row : m_agentRows->rows())
        cards << row->drawn();
    return cards;
}

bool DevTeamPanel::syncIndicatorShown() const
{
    return !m_syncing->isHidden();
}

QStringList DevTeamPanel::runningTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_running->count(); ++i) {
        const QWidget* widget = m_running->itemAt(i)->widget();
        if (widget && widget->objectName().startsWith(QLatin1String("session:")))
            titles << widget->objectName().mid(8);
    }
    return titles;
}

QStringList DevTeamPanel::agentTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_agents->count(); ++i) {
        const QWidget* widget = m_agents->itemAt(i)->widget();
        if (widget && widget->objectName().startsWith(QLatin1String("agent:")))
            titles << widget->objectName().mid(6);
    }
    return titles;
}

QString DevTeamPanel::memberLine() const
{
    if (!m_shown)
        return {};
    return m_shown->member.name + QLatin1Char('|') + m_shown->member.role + QLatin1Char('|') + m_shown->member.status;
}
