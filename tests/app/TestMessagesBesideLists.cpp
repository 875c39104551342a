#include "TestRegistry.h"

#include "AI/JexAI.h"
#include "calendar/CallRecorder.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/tabs/DevMemoryPanel.h"
#include "dev/tabs/DevTasksPanel.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"
#include "doubles/UserPointer.h"
#include "engines/ApprovalsStore.h"
#include "engines/EngineFixture.h"
#include "inbox/inspector/CRMPane.h"
#include "menubar/ApprovalsTab.h"
#include "menubar/ApprovalsTabController.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/PavonetMenuBarView.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkTabContent.h"
#include "work/kit/WorkRowIconButton.h"
#include "work/ops/OpsHomeController.h"
#include "work/ops/OpsHomeScreen.h"
#include "work/rows/WorkReviewRows.h"
#include "work/surfaces/WorkApprovalsSurface.h"
#include "work/surfaces/WorkQueueCard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

#include <algorithm>

namespace TestMessagesBesideListsFile {
namespace {
using namespace Qt::StringLiterals;

// A screen with a list beside its message bar, over a database file that a second connection can lock. Two records
// are listed; the pointer presses the lower one's button.
class Screen
{
public:
    virtual ~Screen() = default;

    virtual TempDatabase& database() = 0;
    virtual QWidget* view() = 0;
    // The widgets the pointer counts on, found again each time: a screen may draw its rows anew.
    virtual QList<QWidget*> tracked() = 0;
    virtual QAbstractButton* pressed() = 0;
    // Once the lock is gone: whether the press at the same place did what it was meant to, and nothing else.
    virtual bool didWhatWasMeant() = 0;

    QList<QPoint> places()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QPoint> found;
        for (const QWidget* widget : tracked())
            found << (widget ? widget->mapToGlobal(QPoint(0, 0)) : QPoint(-1, -1));
        return found;
    }
    QString shownMessage()
    {
        for (const MessageBar* bar : view()->findChildren<MessageBar*>()) {
            if (bar->isVisible())
                return bar->text();
        }
        return {};
    }
    QAbstractButton* dismiss()
    {
        for (const MessageBar* bar : view()->findChildren<MessageBar*>()) {
            if (bar->isVisible())
                return bar->dismissButton();
        }
        return nullptr;
    }
};

// Two records with a button each that decides one: the buttons are what the pointer counts on, the lower one is
// pressed, and only its record may change.
class TwoRecords : public Screen
{
public:
    QList<QWidget*> tracked() override { return { decide(m_upper), decide(m_lower) }; }
    QAbstractButton* pressed() override { return decide(m_lower); }
    bool didWhatWasMeant() override { return status(m_lower) != m_status && status(m_upper) == m_status; }

    // Which record is shown on top, once the rows are drawn.
    bool drawn()
    {
        QAbstractButton* a = decide(m_ids.first);
        QAbstractButton* b = decide(m_ids.second);
        if (!a || !b || !a->isVisible() || !b->isVisible())
            return false;
        const bool aAbove = a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        m_upper = aAbove ? m_ids.first : m_ids.second;
        m_lower = aAbove ? m_ids.second : m_ids.first;
        return true;
    }

protected:
    TwoRecords(std::pair<QString, QString> ids, QString table, QString status)
        : m_ids(std::move(ids))
        , m_table(std::move(table))
        , m_status(std::move(status))
    {
    }
    virtual QAbstractButton* decide(const QString& id) = 0;

private:
    QString status(const QString& id)
    {
        return database().engineScalar(u"SELECT status FROM %1 WHERE id='%2'"_s.arg(m_table, id)).value_or(QString());
    }

    std::pair<QString, QString> m_ids;
    QString m_table;
    QString m_status;
    QString m_upper;
    QString m_lower;
};

void insertDecisions(TempDatabase& t, const QString& module, const QString& contextId)
{
    t.engineExec(u"INSERT INTO work_decision(id, context_id, module, title, status, proposal, rationale, risk, "
                 "decided_by, created_at, updated_at) VALUES"
                 "('dec:01', %2, '%1', 'Decision 01', 'proposed', 'Pay the March invoices', '', 'money', '', "
                 "'2025-01-01T00:00:00Z', '2025-01-02T00:00:00Z'),"
                 "('dec:02', %2, '%1', 'Decision 02', 'proposed', 'Renew the lease', '', 'high', '', "
                 "'2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z');"_s.arg(module, contextId));
}

QAbstractButton* buttonWithText(const QWidget* root, const QString& text)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

class OpsHome final : public TwoRecords
{
public:
    OpsHome()
        : TwoRecords({ u"dec:01"_s, u"dec:02"_s }, u"work_decision"_s, u"proposed"_s)
    {
        m_t.db().setBusyTimeout(100);
        insertDecisions(m_t, u"ops"_s, u"NULL"_s);
        m_screen = std::make_unique<OpsHomeScreen>(new OpsHomeController(m_t.db(), m_t.path(), nullptr, &m_scheduler),
                                                   QorvTheme::primary());
        m_screen->resize(1000, 760);
    }
    TempDatabase& database() override { return m_t; }
    QWidget* view() override { return m_screen.get(); }

private:
    QAbstractButton* decide(const QString& id) override
    {
        const QWidget* row = m_screen->findChild<QWidget*>(id);
        return row ? buttonWithText(row, u"Approve"_s) : nullptr;
    }

    TempDatabase m_t;
    ManualScheduler m_scheduler;
    std::unique_ptr<OpsHomeScreen> m_screen;
};

class WorkConsole final : public TwoRecords
{
public:
    WorkConsole()
        : TwoRecords({ u"dec:01"_s, u"dec:02"_s }, u"work_decision"_s, u"proposed"_s)
    {
        m_t.db().setBusyTimeout(100);
        m_t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) VALUES "
                       "('ctx:ops:pay', 'ops', 'payroll', 'pay', 'Payroll', 'active', '2025-01-01T00:00:00Z');"_s);
        insertDecisions(m_t, u"ops"_s, u"'ctx:ops:pay'"_s);
        m_console = std::make_unique<WorkConsoleController>(
            WorkConsoleConfig::ops(WorkConsoleTab::Approvals), m_t.db(), m_t.path(), m_scheduler,
            [this](const QString& instructions, const QString& prompt, QObject* context, JexAI::AnswerDone done) {
                return m_ai.respond(instructions, prompt, context, std::move(done));
            });
        m_content = std::make_unique<WorkTabContent>(m_console.get());
        m_content->resize(900, 700);
    }
    ~WorkConsole() override { m_content.reset(); }
    TempDatabase& database() override { return m_t; }
    QWidget* view() override { return m_content.get(); }

private:
    QAbstractButton* decide(const QString& id) override
    {
        m_console->setSelectedTab(WorkConsoleTab::Approvals);
        auto* surface = qobject_cast<WorkApprovalsSurface*>(m_content->surface());
        if (!surface)
            return nullptr;
        for (WorkDecisionReviewRow* row : surface->decisionQueue()->findChildren<WorkDecisionReviewRow*>()) {
            if (row->seed().id == id && !row->buttons().isEmpty())
                return row->buttons().first();
        }
        return nullptr;
    }

    TempDatabase m_t;
    const JexAI m_ai;
    ManualScheduler m_scheduler;
    std::unique_ptr<WorkConsoleController> m_console;
    std::unique_ptr<WorkTabContent> m_content;
};

class DevMemory final : public TwoRecords
{
public:
    DevMemory()
        : TwoRecords({ u"m1"_s, u"m2"_s }, u"work_memory"_s, u"proposed"_s)
    {
        m_f.select();
        m_f.t.db().setBusyTimeout(100);
        m_f.t.engineExec(u"INSERT INTO work_memory(id, context_id, module, kind, body, status) VALUES"
                         "('m1', 'ctx:dev:app', 'dev', 'fact', 'Builds run on the CI host', 'proposed'),"
                         "('m2', 'ctx:dev:app', 'dev', 'gotcha', 'The staging key rotates weekly', 'proposed');"_s);
        DevWorkspaceSnapshot snapshot;
        snapshot.projects = m_f.controller.state().projects;
        snapshot.devProjectId = u"p1"_s;
        snapshot.devRows.workContextId = u"ctx:dev:app"_s;
        for (const char* id : { "m1", "m2" }) {
            WorkMemoryRecord memory;
            memory.id = QString::fromLatin1(id);
            memory.status = u"proposed"_s;
            memory.body = u"entry "_s + memory.id;
            snapshot.devRows.memory << memory;
        }
        DevWorkspaceReader::showLoaded(snapshot.devRows);
        m_f.controller.applySnapshot(snapshot, true);
        m_panel = std::make_unique<DevMemoryPanel>(&m_f.controller);
        m_panel->resize(760, 700);
    }
    TempDatabase& database() override { return m_f.t; }
    QWidget* view() override { return m_panel.get(); }

private:
    QAbstractButton* decide(const QString& id) override { return m_panel->approveButton(id); }

    DevWorkspaceFixture m_f;
    std::unique_ptr<DevMemoryPanel> m_panel;
};

class TrayApprovals final : public TwoRecords
{
public:
    TrayApprovals()
        : TwoRecords({ u"dec:01"_s, u"dec:02"_s }, u"work_decision"_s, u"proposed"_s)
    {
        m_calls.setDb(&m_f.database.db());
        m_store.attach(&m_f.dispatcher, &m_calls);
        insertDecisions(m_f.database, u"gtm"_s, u"NULL"_s);
        m_store.refresh();
        m_tab = std::make_unique<ApprovalsTab>(&m_controller, nullptr, m_state);
        m_tab->resize(PavonetMenuBarView::panelWidth, 640);
    }
    ~TrayApprovals() override { m_tab.reset(); }
    TempDatabase& database() override { return m_f.database; }
    QWidget* view() override { return m_tab.get(); }

private:
    QAbstractButton* decide(const QString& id) override
    {
        const QString title = id == u"dec:01"_s ? u"Decision 01"_s : u"Decision 02"_s;
        for (QWidget* row : m_tab->findChildren<QWidget*>(u"decisionRow"_s)) {
            const QList<QLabel*> labels = row->findChildren<QLabel*>();
            if (std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) { return label->text() == title; }))
                return row->findChild<QAbstractButton*>(u"approveButton"_s);
        }
        return nullptr;
    }

    EngineFixture m_f;
    CallRecorder m_calls;
    ApprovalsStore m_store { m_f.database.db(), &m_f.notifier, m_f.scheduler };
    MenuBarPanelState m_state;
    ApprovalsTabController m_controller { &m_f.dispatcher, &m_calls, &m_store, m_state };
    std::unique_ptr<ApprovalsTab> m_tab;
};

class ContactTasks final : public TwoRecords
{
public:
    ContactTasks()
        : TwoRecords({ u"tk:1"_s, u"tk:2"_s }, u"crm_task"_s, u"Open"_s)
    {
        m_t.db().setBusyTimeout(100);
        const QString workspace = m_t.db().activeWorkspaceId();
        m_t.engineExec(
            u"INSERT INTO contact(id, workspace_id, display_name, updated_at) VALUES('ct:a', '%1', 'Anna', 1);"
            "INSERT INTO crm_task(id, workspace_id, contact_id, title, status, updated_at) VALUES"
            "('tk:1', '%1', 'ct:a', 'Send the offer', 'Open', 2),"
            "('tk:2', '%1', 'ct:a', 'Book the call', 'Open', 1);"_s.arg(workspace));
        ContactRow contact;
        contact.id = u"ct:a"_s;
        contact.name = u"Anna"_s;
        m_pane = std::make_unique<CRMPane>(m_ai, InspectorEngine(m_t.db(), {}), contact, QList<NoteRow>(), nullptr);
        m_pane->resize(CRMPane::paneWidth, 900);
    }
    TempDatabase& database() override { return m_t; }
    QWidget* view() override { return m_pane.get(); }

private:
    QAbstractButton* decide(const QString& id) override
    {
        const QString title = id == u"tk:1"_s ? u"Send the offer"_s : u"Book the call"_s;
        for (QLabel* label : m_pane->findChildren<QLabel*>()) {
            if (label->text() != title || !label->parentWidget())
                continue;
            for (QAbstractButton* button : label->parentWidget()->findChildren<QAbstractButton*>()) {
                if (button->toolTip() == u"Complete task"_s)
                    return button;
            }
        }
        return nullptr;
    }

    TempDatabase m_t;
    const JexAI m_ai;
    std::unique_ptr<CRMPane> m_pane;
};

// The lanes' cards have no buttons: the press is the Task pill above the message, and the cards must stay.
class DevTasks final : public Screen
{
public:
    DevTasks()
    {
        m_f.select();
        m_f.t.db().setBusyTimeout(100);
        DevWorkspaceSnapshot snapshot;
        snapshot.projects = m_f.controller.state().projects;
        snapshot.devProjectId = u"p1"_s;
        snapshot.devRows.workContextId = u"ctx:dev:app"_s;
        for (const char* id : { "i1", "i2" }) {
            WorkItemRecord item;
            item.id = QString::fromLatin1(id);
            item.kind = u"task"_s;
            item.title = u"Item "_s + item.id;
            item.status = u"open"_s;
            snapshot.devRows.workItems << item;
        }
        DevWorkspaceReader::showLoaded(snapshot.devRows);
        m_f.controller.applySnapshot(snapshot, true);
        m_panel = std::make_unique<DevTasksPanel>(&m_f.controller);
        m_panel->resize(760, 700);
    }
    TempDatabase& database() override { return m_f.t; }
    QWidget* view() override { return m_panel.get(); }
    QList<QWidget*> tracked() override
    {
        return { m_panel->findChild<QWidget*>(u"task:i1"_s), m_panel->findChild<QWidget*>(u"task:i2"_s) };
    }
    QAbstractButton* pressed() override { return m_panel->button(u"Task"_s); }
    bool didWhatWasMeant() override
    {
        return m_f.scalar(u"SELECT count(*) FROM work_item WHERE kind='task';"_s) == u"1"_s;
    }

private:
    DevWorkspaceFixture m_f;
    std::unique_ptr<DevTasksPanel> m_panel;
};

std::unique_ptr<Screen> screenNamed(const QString& name)
{
    if (name == u"ops home"_s)
        return std::make_unique<OpsHome>();
    if (name == u"work console approvals"_s)
        return std::make_unique<WorkConsole>();
    if (name == u"dev memory"_s)
        return std::make_unique<DevMemory>();
    if (name == u"dev tasks"_s)
        return std::make_unique<DevTasks>();
    if (name == u"tray approvals"_s)
        return std::make_unique<TrayApprovals>();
    return std::make_unique<ContactTasks>();
}
} // namespace

class TestMessagesBesideLists final : public QObject
{
    Q_OBJECT

private slots:
    void aRefusedPressMovesNoRow_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char* name :
             { "ops home", "work console approvals", "dev memory", "dev tasks", "tray approvals", "contact tasks" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Another program holds the write lock: the press changes nothing and says so beside the list. Neither the
    // message, nor its dismissal, nor its return moves what the pointer counts on, so the same click once the lock
    // is gone does what the first one meant.
    void aRefusedPressMovesNoRow()
    {
        QFETCH(QString, screen);
        const std::unique_ptr<Screen> s = screenNamed(screen);
        s->view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(s->view(), TestWait::timeoutMs));
        if (auto* records = dynamic_cast<TwoRecords*>(s.get()))
            QTRY_VERIFY_WITH_TIMEOUT(records->drawn(), TestWait::timeoutMs);
        QTRY_VERIFY(s->pressed());
        const QList<QPoint> before = s->places();
        QVERIFY(!before.contains(QPoint(-1, -1)));
        const UserPointer pointer = UserPointer::over(s->pressed());
        pointer.move();

        QVERIFY(s->database().engineExec(u"BEGIN IMMEDIATE;"_s));
        pointer.click();
        QVERIFY2(!s->shownMessage().isEmpty(), "the refused press says nothing");
        QCOMPARE(s->places(), before);

        UserPointer::over(s->dismiss()).click(1000);
        QCOMPARE(s->shownMessage(), QString());
        QCOMPARE(s->places(), before);

        pointer.move();
        pointer.click(1000);
        QVERIFY(!s->shownMessage().isEmpty());
        QCOMPARE(s->places(), before);

        QVERIFY(s->database().engineExec(u"COMMIT;"_s));
        pointer.click(1000);
        QVERIFY(s->didWhatWasMeant());
    }
};

PAVONET_TEST_CLASS(TestMessagesBesideLists)
} // namespace TestMessagesBesideListsFile
#include "TestMessagesBesideLists.moc"
