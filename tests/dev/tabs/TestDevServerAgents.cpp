#include "dev/tabs/DevServerAgents.h"

#include "TestRegistry.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "terminal/JexTerminalSession.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevServerAgentsFixtures {
DevWorkspaceSnapshot agentsOneProject(const QString& slug, const QString& name)
{
    DevWorkspaceSnapshot snapshot;
    OpsProjectRow project;
    project.id = u"p1"_s;
    project.slug = slug;
    project.name = name;
    snapshot.projects << project;
    snapshot.devProjectId = project.id;
    return snapshot;
}
} // namespace TestDevServerAgentsFixtures

using namespace TestDevServerAgentsFixtures;

class TestDevServerAgents final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QSettings().remove(QLatin1String(DevServerAgents::repositoryKey)); }

    void launcherLineOfUntouchedFieldsWithoutProject()
    {
        DevWorkspaceController controller(WorkConsoleContext::dev(), {});
        DevServerAgents agents(controller);
        const QString cd = u"cd '"_s + QDir::homePath() + u"/qorv/apps/pavonet-local' && "_s;
        QCOMPARE(agents.serverAgentCommand(true),
                 cd
                     + u"PAVONET_AGENT_DRY_RUN=1 scripts/pavonet-server-agent.sh 'dev' 'worker-01' 'implementer' 'Work "
                       "one bounded DEV task for dev, report evidence, then stop or ask.'"_s);
        QCOMPARE(agents.serverAgentCommand(false),
                 cd
                     + u"scripts/pavonet-server-agent.sh 'dev' 'worker-01' 'implementer' 'Work one bounded DEV task "
                       "for dev, report evidence, then stop or ask.'"_s);
        QCOMPARE(agents.relayCommand(), cd + u"node scripts/pavonet-agent-relay.mjs"_s);
        QCOMPARE(agents.tunnelCommand(), cd + u"scripts/pavonet-agent-tunnel.sh"_s);

        DevWorkspaceController jex(WorkConsoleContext::jex(), {});
        QVERIFY(DevServerAgents(jex).serverAgentCommand(false).endsWith(
            u"'jex' 'worker-01' 'implementer' 'Work one bounded Jex task for jex, report evidence, then stop or ask.'"_s));
    }

    void fieldsAndProjectBecomeOneWordEach()
    {
        QSettings().setValue(QLatin1String(DevServerAgents::repositoryKey), u"/srv/it's here"_s);
        DevWorkspaceController controller(WorkConsoleContext::dev(), {});
        // The slug is used as stored; blank fields fall back; apostrophes, newlines and control characters stay
        // inside their word.
        controller.applySnapshot(agentsOneProject(u" My-App "_s, u"App"_s), false);
        controller.updateState([](DevWorkspaceState& s) {
            s.serverAgentName = u"   "_s;
            s.serverAgentRole = u" reviewer "_s;
            s.serverAgentTask = u"O'Brien's fix\nthen report\x03"_s;
        });
        QCOMPARE(DevServerAgents(controller).serverAgentCommand(false),
                 u"cd '/srv/it'\"'\"'s here' && scripts/pavonet-server-agent.sh ' My-App ' 'worker-01' 'reviewer' "
                 "'O'\"'\"'Brien'\"'\"'s fix\nthen report '"_s);
        QCOMPARE(controller.state().serverAgentName, u"   "_s);
    }

    void buttonsOpenLabelledShells()
    {
        DevWorkspaceController controller(WorkConsoleContext::dev(), {});
        DevServerAgents agents(controller);
        agents.run(u"Dry Run"_s, agents.serverAgentCommand(true));
        JexTerminalSession* shell = controller.selectedLocalSession();
        QCOMPARE(shell->title(), u"local-server-dry-run-1"_s);
        QCOMPARE(shell->initialCommand().value_or(QString()), agents.serverAgentCommand(true));
    }
};

PAVONET_TEST_CLASS(TestDevServerAgents)
#include "TestDevServerAgents.moc"
