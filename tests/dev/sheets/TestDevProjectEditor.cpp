#include "dev/sheets/DevProjectEditor.h"

#include "TestRegistry.h"
#include "db/OpsQueries.h"
#include "db/WorkQueries.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/kit/DevFormControls.h"
#include "dev/sheets/DevProjectSheet.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceReader.h"
#include "doubles/ScopedEnvironment.h"
#include "platform/FolderChooser.h"
#include "ui/PillButton.h"

#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevProjectEditorFixtures {
// Answers with a set folder (none: the user cancels) and records where it opened.
class ScriptedFolderChooser final : public FolderChooser
{
public:
    std::optional<QString> chooseFolder(const QString& startFolder) override
    {
        starts << startFolder;
        return answer;
    }
    std::optional<QString> answer;
    QStringList starts;
};

void draft(DevWorkspaceController& controller, const QString& name, const QString& slug,
           const QString& controlDir = u" ~/ctl "_s)
{
    controller.updateState([&](DevWorkspaceState& state) {
        state.projectSheetPresented = true;
        state.projectDraftName = name;
        state.projectDraftSlug = slug;
        state.projectDraftGoal = u"\n ship it \n"_s;
        state.projectDraftRepoPath = u" /src/app "_s;
        state.projectDraftControlDir = controlDir;
        state.projectDraftCategory = u" Clients "_s;
        state.projectDraftHost = u"hetzner"_s;
        state.projectDraftStatus = u"paused"_s;
        state.projectDraftPriority = 7;
    });
}
// Projects added, renamed and filed into through the workspace, over one database file, as a user does them.
struct ProjectSteps
{
    DevWorkspaceFixture f;
    QStringList refusals;

    OpsProjectRow project(const QString& slug)
    {
        for (const OpsProjectRow& row : OpsQueries(f.t.db()).fetchOpsProjects()) {
            if (row.slug == slug)
                return row;
        }
        qWarning("ProjectSteps: no project %s", qPrintable(slug));
        return {};
    }
    // The workspace with the project selected and its rows read, as after a click on it in the rail.
    void show(const QString& slug)
    {
        const QString id = project(slug).id;
        f.controller.selectProject(id);
        f.controller.applySnapshot(DevWorkspaceReader::read(f.t.db(), true, id), true);
    }
    void save()
    {
        const Result<void> saved = DevProjectEditor(f.controller).save();
        if (!saved.ok())
            refusals << saved.error();
    }
    void add(const QString& name, const QString& slug)
    {
        f.controller.beginCreateProject();
        f.controller.updateState([&](DevWorkspaceState& state) {
            state.projectDraftName = name;
            state.projectDraftSlug = slug;
        });
        save();
    }
    void edit(const QString& slug, const QString& newSlug)
    {
        show(slug);
        f.controller.beginEditProject(project(slug).id);
        f.controller.updateState([&](DevWorkspaceState& state) { state.projectDraftSlug = newSlug; });
        save();
    }
    void file(const QString& slug, const QString& title)
    {
        show(slug);
        NewWorkItem item;
        item.contextId = f.controller.workContextForFiling();
        item.module = u"dev"_s;
        item.kind = u"bug"_s;
        item.title = title;
        item.status = u"open"_s;
        item.priority = u"high"_s;
        QVERIFY(WorkQueries(f.t.db()).insertWorkItem(item).ok());
    }
    // A context with one item that no project of the file has: `ref` names a removed project, or none.
    void context(const QString& slug, const QString& ref, const QString& title)
    {
        f.t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, external_ref, updated_at) VALUES"
                       "('ctx:dev:%1', 'dev', 'project', '%1', 'Old %1', %2, '2020-01-01T00:00:00Z');"
                       "INSERT INTO work_item(id, context_id, module, kind, title, status, priority) VALUES"
                       "('item:%1', 'ctx:dev:%1', 'dev', 'task', '%3', 'open', 'normal');"_s.arg(
                           slug, ref.isEmpty() ? u"NULL"_s : u"'"_s + ref + u"'"_s, title));
    }
    // Every project's refresh: the context it reads is the one its write keeps or makes.
    void refreshAll()
    {
        for (const OpsProjectRow& row : OpsQueries(f.t.db()).fetchOpsProjects()) {
            const DevProjectRows read = DevWorkspaceReader::readProjectRows(f.t.db(), row);
            QCOMPARE(DevWorkspaceController::writeProjectContext(f.t.db(), row), read.workContextId);
            QVERIFY(!DevWorkspaceReader::readProjectRows(f.t.db(), row).workContextStale);
        }
    }
    // "slug: item, item" for each project, by slug, after the refusals.
    QStringList shown()
    {
        QStringList projects;
        for (const OpsProjectRow& row : OpsQueries(f.t.db()).fetchOpsProjects()) {
            QStringList titles;
            for (const WorkItemRecord& item : DevWorkspaceReader::readProjectRows(f.t.db(), row).workItems)
                titles << item.title;
            titles.sort();
            projects << row.slug + u": "_s + titles.join(u", "_s);
        }
        projects.sort();
        return refusals + projects;
    }
};
} // namespace TestDevProjectEditorFixtures

using namespace TestDevProjectEditorFixtures;

class TestDevProjectEditor final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The project file's mirror goes under the home folder.
        QVERIFY(m_home.isValid());
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
    }

    void savingWritesTheDraftTrimmedAndSelectsIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("controlDir");
        QTest::addColumn<QString>("expected"); // slug|name|control_dir
        QTest::newRow("slug from the name")
            << u" My Repo \n"_s << QString() << u"~/ctl"_s << u"my-repo|My Repo|~/ctl"_s;
        QTest::newRow("typed slug normalised") << u"X"_s << u" My Repo "_s << u"~/ctl"_s << u"my-repo|X|~/ctl"_s;
        QTest::newRow("empty control folder")
            << u"Acme"_s << u"acme"_s << u"  "_s << u"acme|Acme|~/qorv/state/projects/acme"_s;
    }
    void savingWritesTheDraftTrimmedAndSelectsIt()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QFETCH(QString, controlDir);
        DevWorkspaceFixture f;
        draft(f.controller, name, slug, controlDir);
        QVERIFY(DevProjectEditor(f.controller).save().ok());
        QFETCH(QString, expected);
        QCOMPARE(f.scalar(u"SELECT slug || '|' || name || '|' || control_dir FROM project;"_s), expected);
        QCOMPARE(f.scalar(u"SELECT goal || '|' || status || '|' || priority || '|' || category || '|' || repo_path "
                          "|| '|' || exec_host || '|' || substr(id, 1, 3) FROM project;"_s),
                 u"ship it|paused|7|Clients|/src/app|hetzner|pj:"_s);
        QCOMPARE(f.controller.state().selectedProjectId, f.scalar(u"SELECT id FROM project;"_s));
        QVERIFY(!f.controller.state().projectSheetPresented);
    }

    // Adding under a slug that a project holds would overwrite that project's goal, folders, host and status.
    void takenSlugIsRefusedAndEditingKeepsTheIdAndWork()
    {
        DevWorkspaceFixture f;
        f.select(u"p1"_s);
        f.t.engineExec(
            u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority) VALUES"
            "('i1', 'ctx:dev:app', 'dev', 'task', 'T', 'open', 'normal');"
            "UPDATE work_context SET slug='p1-slug' WHERE id='ctx:dev:app';"
            "INSERT INTO project(id, slug, name, status, priority) VALUES('p2', 'taken', 'Taken', 'active', 1);"_s);
        draft(f.controller, u"Renamed"_s, u"p1-slug"_s);
        QCOMPARE(DevProjectEditor(f.controller).save().error(),
                 u"Saving the project failed: the slug \"p1-slug\" belongs to the project \"App p1\""_s);
        QCOMPARE(f.scalar(u"SELECT count(*) || '|' || max(name) || '|' || max(goal) FROM project WHERE id='p1';"_s),
                 u"1|App p1|"_s);
        QVERIFY(f.controller.state().projectSheetPresented);

        // Editing: its own slug is no clash, another project's is; a new slug keeps its id and its work.
        f.controller.beginEditProject(u"p1"_s);
        QVERIFY(DevProjectEditor(f.controller).save().ok());
        f.controller.beginEditProject(u"p1"_s);
        draft(f.controller, u"Other"_s, u"taken"_s);
        QVERIFY(!DevProjectEditor(f.controller).save().ok());
        draft(f.controller, u"Other"_s, u"new-slug"_s);
        QVERIFY(DevProjectEditor(f.controller).save().ok());
        QCOMPARE(f.scalar(u"SELECT id || '|' || slug FROM project WHERE name='Other';"_s), u"p1|new-slug"_s);
        QCOMPARE(f.scalar(u"SELECT id || '|' || slug FROM work_context;"_s), u"ctx:dev:app|new-slug"_s);
        OpsProjectRow moved;
        moved.id = u"p1"_s;
        moved.slug = u"new-slug"_s;
        moved.name = u"Other"_s;
        QCOMPARE(DevWorkspaceReader::readProjectRows(f.t.db(), moved).workItems.size(), 1);
    }

    // Each step: "add <name> <slug>", "edit <slug> <new slug>", "file <slug> <item>", "left <slug> <item>" (a
    // context a removed project left) or "free <slug> <item>" (a context made elsewhere, claimed by no project).
    void projectsKeepTheirOwnWorkThroughRenames_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown"); // refusals, then each project's items
        const QString leftover = u"Saving the project failed: the slug \"%1\" belongs to the work context \"Old %1\" "
                                 "of another project"_s;
        QTest::newRow("renamed, then its old slug added again")
            << QStringList { u"add Alpha alpha"_s, u"file alpha task"_s, u"edit alpha alpha-renamed"_s,
                             u"add Alpha alpha"_s, u"file alpha bug"_s,  u"file alpha-renamed later"_s }
            << QStringList { u"alpha-renamed: later, task"_s, u"alpha: bug"_s };
        QTest::newRow("two projects swap slugs through a third")
            << QStringList { u"add A a"_s,    u"file a for-a"_s, u"add B b"_s,   u"file b for-b"_s,
                             u"edit a tmp"_s, u"edit b a"_s,     u"edit tmp b"_s }
            << QStringList { u"a: for-b"_s, u"b: for-a"_s };
        QTest::newRow("edited onto a slug that a removed project's context has")
            << QStringList { u"left q theirs"_s, u"add P p"_s, u"file p mine"_s, u"edit p q"_s }
            << QStringList { leftover.arg(u"q"_s), u"p: mine"_s };
        QTest::newRow("added under a slug that a removed project's context has")
            << QStringList { u"left q theirs"_s, u"add Q q"_s, u"add Q q2"_s }
            << QStringList { leftover.arg(u"q"_s), u"q2: "_s };
        QTest::newRow("edited onto a context made elsewhere")
            << QStringList { u"free q theirs"_s, u"add P p"_s, u"file p mine"_s, u"edit p q"_s }
            << QStringList { leftover.arg(u"q"_s), u"p: mine"_s };
        QTest::newRow("added under a context made elsewhere for it")
            << QStringList { u"free q made-for-it"_s, u"add Q q"_s, u"file q mine"_s }
            << QStringList { u"q: made-for-it, mine"_s };
        QTest::newRow("renamed back to its own slug")
            << QStringList { u"add P p"_s, u"file p mine"_s, u"edit p p2"_s, u"edit p2 p"_s }
            << QStringList { u"p: mine"_s };
    }
    void projectsKeepTheirOwnWorkThroughRenames()
    {
        QFETCH(QStringList, steps);
        // A refresh that writes a context another row holds logs the clash at every tick.
        QTest::failOnWarning(QRegularExpression(u"UNIQUE constraint failed"_s));
        ProjectSteps p;
        for (const QString& step : steps) {
            const QStringList words = step.split(u' ');
            QCOMPARE(words.size(), 3);
            if (words[0] == u"add"_s)
                p.add(words[1], words[2]);
            else if (words[0] == u"edit"_s)
                p.edit(words[1], words[2]);
            else if (words[0] == u"file"_s)
                p.file(words[1], words[2]);
            else
                p.context(words[1], words[0] == u"left"_s ? u"pj:removed"_s : QString(), words[2]);
            p.refreshAll();
        }
        QFETCH(QStringList, shown);
        QCOMPARE(p.shown(), shown);
    }

    // Two contexts that an earlier version left claiming one project (it wrote the project's id into a leftover
    // context it was edited onto): the project goes on showing the one under its slug, and nothing is lost.
    void contextsOfEarlierVersionsAreFoundByTheProjectsId()
    {
        ProjectSteps p;
        p.f.t.engineExec(u"INSERT INTO project(id, slug, name, status, priority) VALUES('p1', 'alpha-renamed', "
                         u"'Alpha', 'active', 3),"
                         "('p2', 'alpha', 'Alpha', 'active', 3), ('p3', 'q', 'P', 'active', 3);"
                         "INSERT INTO work_context(id, module, kind, slug, title, external_ref, updated_at) VALUES"
                         "('ctx:dev:alpha', 'dev', 'project', 'alpha-renamed', 'Alpha', 'p1', '2020-01-01T00:00:00Z'),"
                         "('ctx:dev:p', 'dev', 'project', 'p', 'P', 'p3', '2021-01-01T00:00:00Z'),"
                         "('ctx:dev:q', 'dev', 'project', 'q', 'P', 'p3', '2020-01-01T00:00:00Z');"
                         "INSERT INTO work_item(id, context_id, module, kind, title, status, priority) VALUES"
                         "('i1', 'ctx:dev:alpha', 'dev', 'task', 'task', 'open', 'normal'),"
                         "('i2', 'ctx:dev:p', 'dev', 'task', 'p-own', 'open', 'normal'),"
                         "('i3', 'ctx:dev:q', 'dev', 'task', 'q-shown', 'open', 'normal');"_s);
        p.refreshAll();
        QCOMPARE(p.shown(), (QStringList { u"alpha-renamed: task"_s, u"alpha: "_s, u"q: q-shown"_s }));
        QCOMPARE(p.f.scalar(u"SELECT group_concat(id || '=' || slug, ' ') FROM (SELECT id, slug FROM work_context "
                            "ORDER BY id);"_s),
                 u"ctx:dev:alpha=alpha-renamed ctx:dev:p=p ctx:dev:p2=alpha ctx:dev:q=q"_s);
    }

    void blankNameStoresNothingAndKeepsTheSheet()
    {
        DevWorkspaceFixture f;
        draft(f.controller, u" \n "_s, u"x"_s);
        QVERIFY(!DevProjectEditor::canSave(f.controller.state().projectDraftName));
        QVERIFY(DevProjectEditor(f.controller).save().ok());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM project;"_s), u"0"_s);
        QVERIFY(f.controller.state().projectSheetPresented);
    }

    void failedWriteKeepsTheSheetOpenWithTheReason_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("error");
        QTest::newRow("the project") << "project"
                                     << "Saving the project failed: refused";
        // The project and its work context are one press: a context not written leaves no project behind.
        QTest::newRow("its work context") << "work_context"
                                          << "Saving the work context failed: refused";
    }

    void failedWriteKeepsTheSheetOpenWithTheReason()
    {
        QFETCH(QString, table);
        QFETCH(QString, error);
        DevWorkspaceFixture f;
        f.t.engineExec(
            u"CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s.arg(table));
        const QString stored
            = u"SELECT (SELECT count(*) FROM project) || '/' || (SELECT count(*) FROM work_context);"_s;
        const std::optional<QString> before = f.scalar(stored);
        draft(f.controller, u"Acme"_s, u"acme"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"LocalDB.run step failed .*refused.*"_s));
        const Result<void> result = DevProjectEditor(f.controller).save();
        QCOMPARE(result.error(), error);
        QCOMPARE(f.scalar(stored), before);
        QVERIFY(f.controller.state().projectSheetPresented);
        QCOMPARE(f.controller.state().projectDraftName, u"Acme"_s);
    }

    // Another program touches the database file while the user fills in a new project: Save cannot store it while
    // the file is checked, and the sheet stays as filled in and says why; Save once the check is done stores it.
    void aNewProjectStaysWhileTheFileIsChecked()
    {
        DevWorkspaceFixture f;
        f.controller.beginCreateProject();
        DevProjectSheet sheet(&f.controller);
        QLineEdit* name = sheet.field(u"Name"_s)->lineEdit();
        QLineEdit* slug = sheet.field(u"Slug"_s)->lineEdit();
        name->clear();
        QTest::keyClicks(name, u"Acme"_s);
        slug->clear();
        QTest::keyClicks(slug, u"acme"_s);

        QVERIFY(f.t.touchFile());
        sheet.saveButton()->click();
        QVERIFY(f.controller.state().projectSheetPresented);
        QCOMPARE(name->text(), u"Acme"_s);
        QCOMPARE(slug->text(), u"acme"_s);
        QTRY_COMPARE(sheet.errorText(), u"Saving the project failed: "_s + TempDatabase::checkingReason);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM project;"_s), u"0"_s);

        QTRY_VERIFY(f.t.fileChecked());
        sheet.saveButton()->click();
        QCOMPARE(f.scalar(u"SELECT name || '|' || slug FROM project;"_s), u"Acme|acme"_s);
        QVERIFY(!f.controller.state().projectSheetPresented);
    }

    // PROJECT.md follows only a save that was stored: a rename refused after the project's row was written (its work
    // context is refused) makes no folder for the new name and leaves the file as it was.
    void summaryIsWrittenOnlyOnceTheSaveIsStored()
    {
        DevWorkspaceFixture f;
        const QDir home(m_home.path());
        const auto summary = [&home](const QString& folder) {
            QFile file(home.filePath(folder + u"/PROJECT.md"_s));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine()).trimmed() : QString();
        };
        draft(f.controller, u"Mirror"_s, u"mirror"_s, u"~/mirrors/mirror"_s);
        QVERIFY(DevProjectEditor(f.controller).save().ok());
        QCOMPARE(summary(u"mirrors/mirror"_s), u"# Mirror (mirror)"_s);

        f.t.engineExec(u"CREATE TRIGGER refuse BEFORE UPDATE ON work_context BEGIN SELECT RAISE(ABORT, 'refused'); "
                       "END;"_s);
        const std::optional<QString> id = f.scalar(u"SELECT id FROM project WHERE slug='mirror';"_s);
        draft(f.controller, u"Mirror Two"_s, u"mirror-two"_s, u"~/mirrors/mirror-two"_s);
        f.controller.updateState([&](DevWorkspaceState& state) { state.projectEditingId = id; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"LocalDB.run step failed .*refused.*"_s));
        QCOMPARE(DevProjectEditor(f.controller).save().error(), u"Saving the work context failed: refused"_s);
        QCOMPARE(f.scalar(u"SELECT slug FROM project;"_s), u"mirror"_s);
        QVERIFY(!home.exists(u"mirrors/mirror-two"_s));
        QCOMPARE(summary(u"mirrors/mirror"_s), u"# Mirror (mirror)"_s);

        f.t.engineExec(u"DROP TRIGGER refuse;"_s);
        QVERIFY(DevProjectEditor(f.controller).save().ok());
        QCOMPARE(summary(u"mirrors/mirror-two"_s), u"# Mirror Two (mirror-two)"_s);
    }

    void withoutTheTableTheSheetCloses()
    {
        DevWorkspaceFixture f;
        f.select(u"p1"_s);
        f.t.engineExec(u"DROP TABLE project;"_s);
        draft(f.controller, u"Acme"_s, u"acme"_s);
        QVERIFY(DevProjectEditor(f.controller).save().ok());
        QVERIFY(!f.controller.state().projectSheetPresented);
        QCOMPARE(f.controller.state().selectedProjectId, u"p1"_s);
    }

    void editingClampsThePriority()
    {
        DevWorkspaceFixture f;
        f.select(u"p1"_s);
        DevWorkspaceSnapshot snapshot;
        OpsProjectRow project = f.controller.state().projects.first();
        project.priority = 12;
        snapshot.projects << project;
        f.controller.applySnapshot(snapshot, true);
        f.controller.beginEditProject(u"p1"_s);
        QCOMPARE(f.controller.state().projectDraftPriority, 9);
        QCOMPARE(DevProjectEditor::hostBadge(u"mac"_s), u"Mac"_s);
        QCOMPARE(DevProjectEditor::hostBadge(u"hetzner"_s), u"Server"_s);
    }

    void folderChooserStartsAtTheDraftAndKeepsItOnCancel()
    {
        DevWorkspaceFixture f;
        ScriptedFolderChooser chooser;
        DevProjectEditor(f.controller).chooseRepoFolder(chooser);
        f.controller.updateState([](DevWorkspaceState& state) { state.projectDraftRepoPath = u"~/code"_s; });
        DevProjectEditor(f.controller).chooseRepoFolder(chooser);
        QCOMPARE(chooser.starts, (QStringList { QDir::homePath(), QDir::homePath() + u"/code"_s }));
        QCOMPARE(f.controller.state().projectDraftRepoPath, u"~/code"_s);
        chooser.answer = u"/srv/chosen"_s;
        DevProjectEditor(f.controller).chooseRepoFolder(chooser);
        QCOMPARE(f.controller.state().projectDraftRepoPath, u"/srv/chosen"_s);
    }

    void scopeTakesTheSelectedProjectsShellFolder()
    {
        DevWorkspaceFixture f;
        DevProjectEditor(f.controller).useCurrentTerminalDirectory();
        QCOMPARE(f.controller.state().projectDraftRepoPath, DevSelections::defaultTerminalDirectory());
    }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestDevProjectEditor)
#include "TestDevProjectEditor.moc"
