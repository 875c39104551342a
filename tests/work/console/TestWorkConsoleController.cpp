#include "TestRegistry.h"

#include "AI/JexAI.h"
#include "doubles/FakeCodex.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"
#include "terminal/JexTerminalSession.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkConsoleReader.h"
#include "work/create/WorkCreateController.h"

#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace TestWorkConsoleControllerFile {
namespace {
using namespace Qt::StringLiterals;

struct Fixture
{
    TempDatabase t;
    // No on-device model: the command-line assistant answers when the test installs one.
    const JexAI ai;
    ManualScheduler scheduler;
    std::unique_ptr<WorkConsoleController> console;

    WorkConsoleTab firstTab;

    explicit Fixture(WorkConsoleTab tab = WorkConsoleTab::Hiring, bool started = true)
        : firstTab(tab)
    {
        if (started)
            start();
    }

    // The console opens: its first read starts.
    void start()
    {
        console = std::make_unique<WorkConsoleController>(
            WorkConsoleConfig::ops(firstTab), t.db(), t.path(), scheduler,
            [this](const QString& instructions, const QString& prompt, QObject* context, JexAI::AnswerDone done) {
                return ai.respond(instructions, prompt, context, std::move(done));
            });
    }

    void addContext(const QString& slug, const QString& kind, const QString& updatedAt)
    {
        t.engineExec(
            u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
            "VALUES('ctx:ops:%1', 'ops', '%2', '%1', 'Title %1', 'active', '%3');"_s.arg(slug, kind, updatedAt));
    }

    // Moves past one refresh interval.
    void tick() { scheduler.advance(WorkConsoleController::refreshIntervalMs); }
};
} // namespace

class TestWorkConsoleController final : public QObject
{
    Q_OBJECT

private slots:
    void theFirstReadAppliesTheTabRule()
    {
        Fixture f;
        QVERIFY(!f.console->loaded());
        QCOMPARE(f.console->selectedTab(), WorkConsoleTab::Hiring);
        QTRY_VERIFY(f.console->loaded());
        // No context at all: the ordinary tabs, with processes in place of the hiring tab it was opened on.
        QCOMPARE(f.console->selectedTab(), WorkConsoleTab::Processes);
        QCOMPARE(f.console->visibleTabs(),
                 (QList<WorkConsoleTab> { WorkConsoleTab::Processes, WorkConsoleTab::TerminalChat,
                                          WorkConsoleTab::Approvals, WorkConsoleTab::Evidence }));
        QCOMPARE(f.console->selectedContext().id, u"empty-ops"_s);
        QCOMPARE(f.console->selectedPersistentContextId(), std::nullopt);
    }

    void contextsWrittenElsewhereArriveWithTheNextTick()
    {
        Fixture f(WorkConsoleTab::Approvals);
        QTRY_VERIFY(f.console->loaded());
        f.console->setSelectedTab(WorkConsoleTab::Processes);
        f.addContext(u"payroll"_s, u"payroll"_s, u"2025-01-01T00:00:00Z"_s);
        QCOMPARE(f.scheduler.pendingDelays(), QList<qint64> { WorkConsoleController::refreshIntervalMs });
        const int token = f.console->workRefreshToken();
        f.tick();
        QCOMPARE(f.console->workRefreshToken(), token + 1);
        QTRY_COMPARE(f.console->snapshot().contexts.size(), 1);
        // The newest context is a finance context: processes is not offered any more.
        QCOMPARE(f.console->selectedTab(), WorkConsoleTab::Finance);
        QCOMPARE(f.console->snapshot().contextFilter, u"ctx:ops:payroll"_s);

        // A tab the context offers stays.
        f.console->setSelectedTab(WorkConsoleTab::Approvals);
        f.addContext(u"hire"_s, u"Candidate "_s, u"2024-01-01T00:00:00Z"_s);
        f.tick();
        QTRY_COMPARE(f.console->snapshot().contexts.size(), 2);
        QCOMPARE(f.console->selectedTab(), WorkConsoleTab::Approvals);
    }

    void pressingAContextSelectsItAndTheTabOfItsKind()
    {
        Fixture f(WorkConsoleTab::Hiring, false);
        f.addContext(u"payroll"_s, u"payroll"_s, u"2025-01-02T00:00:00Z"_s);
        f.addContext(u"hire"_s, u"hiring"_s, u"2025-01-01T00:00:00Z"_s);
        f.t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) "
                       "VALUES('i-hire', 'ctx:ops:hire', 'ops', 'screen', 'Screen', 'open', 'normal', "
                       "'2025-01-01T00:00:00Z');"_s);
        f.start();
        QTRY_VERIFY(f.console->loaded());
        QCOMPARE(f.console->selectedTab(), WorkConsoleTab::Finance);
        QVERIFY(f.console->snapshot().items.isEmpty());

        f.console->selectContext(u"ctx:ops:hire"_s);
        QCOMPARE(f.console->selectedTab(), WorkConsoleTab::Hiring);
        QCOMPARE(f.console->selectedContext().id, u"ctx:ops:hire"_s);
        QTRY_COMPARE(f.console->snapshot().items.size(), 1);

        // The placeholder or a context gone meanwhile: the processes tab, and the newest context is shown.
        f.console->selectContext(u"empty-ops"_s);
        QCOMPARE(f.console->selectedTab(), WorkConsoleTab::Processes);
        QCOMPARE(f.console->selectedContext().id, u"ctx:ops:payroll"_s);
        QTRY_COMPARE(f.console->selectedTab(), WorkConsoleTab::Finance);
    }

    void readsOfALargeDatabaseRunOffTheGuiThread()
    {
        Fixture f(WorkConsoleTab::Hiring, false);
        // Thousands of contexts and a hundred thousand items, a fifth of them in the newest context.
        f.t.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i < 4999) "
            "INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
            "SELECT 'ctx:ops:' || i, 'ops', 'admin', 's' || i, 'Context ' || i, 'active', "
            "printf('2025-01-01T%02d:%02d:%02dZ', 23 - i / 3600, 59 - (i / 60) % 60, 59 - i % 60) FROM n;"_s);
        f.t.engineExec(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i < 99999) "
                       "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) "
                       "SELECT 'item:' || i, 'ctx:ops:' || CASE WHEN i % 5 = 0 THEN 0 ELSE i % 5000 END, 'ops', "
                       "'task', 'Item ' || i, 'open', 'normal', '2025-01-01T00:00:00Z' FROM n;"_s);
        f.start();

        // Every read from now on is watched: where it runs, and it waits until the test lets it go on.
        struct Watch
        {
            QMutex mutex;
            QSet<QThread*> threads;
            QSemaphore proceed;
        };
        const auto watch = std::make_shared<Watch>();
        // A read left waiting by a failed check must not hold up the end of the run.
        const auto release = qScopeGuard([watch] { watch->proceed.release(1000); });
        QTRY_VERIFY(f.console->loaded());
        QTRY_COMPARE(f.console->snapshot().items.size(), WorkConsoleReader::listLimit);
        f.console->setReader([watch](LocalDB& db, const WorkConsoleConfig& config, const QString& contextId) {
            {
                QMutexLocker lock(&watch->mutex);
                watch->threads.insert(QThread::currentThread());
            }
            watch->proceed.acquire();
            return WorkConsoleReader::read(db, config, contextId);
        });

        const int token = f.console->workRefreshToken();
        f.tick();
        QCOMPARE(f.console->workRefreshToken(), token + 1);
        // While the tick's read waits on its worker, the window goes on handling events.
        QTRY_VERIFY([&] {
            QMutexLocker lock(&watch->mutex);
            return !watch->threads.isEmpty();
        }());
        bool eventLoopRan = false;
        QTimer::singleShot(0, [&] { eventLoopRan = true; });
        QTRY_VERIFY(eventLoopRan);
        f.console->setSelectedTab(WorkConsoleTab::Evidence);
        QCOMPARE(f.console->selectedTab(), WorkConsoleTab::Evidence);
        f.t.engineExec(u"UPDATE work_item SET title='Renamed' WHERE id='item:0';"_s);
        watch->proceed.release();
        QTRY_VERIFY(std::any_of(f.console->snapshot().items.cbegin(), f.console->snapshot().items.cend(),
                                [](const WorkItemSeed& item) { return item.title == u"Renamed"_s; }));
        QMutexLocker lock(&watch->mutex);
        QVERIFY(!watch->threads.contains(QThread::currentThread()));
    }

    void createFlowSelectsWhatItSaved()
    {
        Fixture f;
        QTRY_VERIFY(f.console->loaded());
        WorkCreateController* create = f.console->create();
        create->beginCreate(WorkCreateFlow::Context);
        create->setTitle(u"Payroll run"_s);
        create->setKind(u"payroll"_s);
        create->saveCreateDraft(WorkCreateFlow::Context);
        QCOMPARE(f.console->selectedContextId(), u"ctx:ops:payroll-run"_s);
        QTRY_COMPARE(f.console->selectedContext().title, u"Payroll run"_s);
        QCOMPARE(f.console->selectedTab(), WorkConsoleTab::Finance);

        create->beginCreate(WorkCreateFlow::Note);
        create->setTitle(u"Runbook"_s);
        create->saveCreateDraft(WorkCreateFlow::Note);
        QCOMPARE(f.console->inspectorTab(), WorkInspectorTab::Evidence);
        QTRY_COMPARE(f.console->snapshot().evidence.size(), 1);
    }

    void anAskForTheAssistantWithoutAContextStaysOpen()
    {
        FakeCodex codex;
        Fixture f;
        QTRY_VERIFY(f.console->loaded());
        WorkCreateController* create = f.console->create();
        create->beginCreate(WorkCreateFlow::Ask);
        create->setTitle(u"Who approves?"_s);
        create->saveCreateDraft(WorkCreateFlow::Ask);
        QVERIFY(!create->busy());
        QCOMPARE(create->flow(), WorkCreateFlow::Ask);
        QCOMPARE(create->error(), u"Ask saved. No work_context packet is available for JexAI to answer."_s);
        QCOMPARE(f.t.engineScalar(u"SELECT status FROM ask;"_s), u"open"_s);
        QVERIFY(codex.runs().isEmpty());

        // With a context the assistant's answer closes the sheet.
        f.addContext(u"admin"_s, u"admin"_s, u"2025-01-01T00:00:00Z"_s);
        f.tick();
        QTRY_VERIFY(f.console->selectedPersistentContextId().has_value());
        create->beginCreate(WorkCreateFlow::Ask);
        create->setTitle(u"Who approves now?"_s);
        create->saveCreateDraft(WorkCreateFlow::Ask);
        QVERIFY(create->busy());
        QTRY_COMPARE(create->flow(), std::nullopt);
        QVERIFY(!create->busy());
        QCOMPARE(f.t.engineScalar(u"SELECT answer FROM ask WHERE question='Who approves now?';"_s), u"Fake answer."_s);
    }

    // A review action that changed a row reads the lists again; a second click on the stale row, or a row that is
    // gone, says so and posts nothing.
    void reviewActionsRefreshOrExplain()
    {
        Fixture f(WorkConsoleTab::Approvals, false);
        f.addContext(u"pay"_s, u"payroll"_s, u"2025-01-01T00:00:00Z"_s);
        f.t.engineExec(u"INSERT INTO work_decision(id, context_id, module, title, status, risk, updated_at) VALUES"
                       "('dec:1', 'ctx:ops:pay', 'ops', 'Pay Kim', 'proposed', 'money', 'x');"_s);
        f.start();
        QTRY_COMPARE(f.console->snapshot().decisions.size(), 1);
        const WorkDecisionSeed decision = f.console->snapshot().decisions.first();

        f.console->setWorkDecisionStatus(decision, u"approved"_s);
        QCOMPARE(f.console->reviewNotice(), QString());
        // The double click's second press comes before the row is read again.
        f.console->setWorkDecisionStatus(decision, u"approved"_s);
        QCOMPARE(f.console->reviewNotice(),
                 u"Nothing was changed: the decision \u201CPay Kim\u201D had already changed since it was shown; the "
                 u"list now shows it as stored."_s);
        QTRY_COMPARE(f.console->snapshot().decisions.first().status, u"approved"_s);
        QTRY_COMPARE(f.console->snapshot().chat.size(), 1);
        QCOMPARE(f.t.engineScalar(u"SELECT count(*) FROM work_message"_s).value_or(QString()), u"1"_s);

        f.console->setWorkDecisionStatus({ u"dec:gone"_s, u"Old"_s, u"proposed"_s, {}, {} }, u"rejected"_s);
        QCOMPARE(f.console->reviewNotice(),
                 u"Nothing was changed: the decision \u201COld\u201D is no longer stored."_s);
        QCOMPARE(f.t.engineScalar(u"SELECT count(*) FROM work_message"_s).value_or(QString()), u"1"_s);
        f.console->dismissReviewNotice();
        QCOMPARE(f.console->reviewNotice(), QString());
    }

    // The launch shell and the plain shell: one more local session each, the newest selected, the banner printed
    // with a fixed format; preparing an agent also shows the Terminal Chat tab.
    void shellsAreOpenedAndSelected()
    {
        Fixture f(WorkConsoleTab::Approvals, false);
        f.addContext(u"q3-invoice"_s, u"payroll"_s, u"2025-01-01T00:00:00Z"_s);
        f.start();
        QTemporaryDir home;
        f.console->setHomeDirectory(home.path());
        QTRY_VERIFY(f.console->selectedPersistentContextId().has_value());

        f.console->createLocalShell();
        f.console->createLocalShell();
        QCOMPARE(f.console->localSessions().size(), 2);
        QCOMPARE(f.console->selectedLocalSession(), f.console->localSessions().at(1));
        const JexTerminalSession* shell = f.console->localSessions().first();
        QCOMPARE(shell->title(), u"Title q3-invoice"_s);
        QCOMPARE(shell->projectSlug(), u"ctx:ops:q3-invoice"_s);
        QCOMPARE(shell->currentDirectory(), home.path());
        QCOMPARE(shell->initialCommand(),
                 u"printf '%s' '\n# Ops context: Title q3-invoice\n# Risky actions require approval.\n\n'"_s);
        QCOMPARE(shell->id(), shell->id().toUpper());
        f.console->selectLocalSession(shell->id());
        QCOMPARE(f.console->selectedLocalSession(), shell);

        f.console->prepareWorkAgentLaunch(std::nullopt);
        QCOMPARE(f.console->localSessions().size(), 3);
        const JexTerminalSession* launch = f.console->selectedLocalSession();
        QCOMPARE(launch, f.console->localSessions().last());
        QCOMPARE(launch->title(), u"Launch Ops Agent"_s);
        QCOMPARE(launch->projectSlug(), u"q3-invoice"_s);
        // The banner is one quoted word of printf '%s', so the command's own quotes are escaped inside it.
        QVERIFY(launch->initialCommand()->startsWith(u"printf '%s' '\n# Prepared Pavonet work agent\n# Module: ops\n"
                                                     "# Context: q3-invoice\n# Agent: Ops Agent\n"_s));
        QVERIFY(launch->initialCommand()->contains(u"'\"'\"'finance'\"'\"'"_s));
        QCOMPARE(f.console->selectedTab(), WorkConsoleTab::TerminalChat);
        QTRY_COMPARE(f.console->snapshot().sessions.size(), 1);
        QTRY_COMPARE(f.console->snapshot().agents.size(), 1);
    }
};

PAVONET_TEST_CLASS(TestWorkConsoleController)
} // namespace TestWorkConsoleControllerFile
#include "TestWorkConsoleController.moc"
