#include "dev/sheets/DevProjectEditor.h"

#include "TestRegistry.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceReader.h"
#include "doubles/ScopedEnvironment.h"
#include "platform/FolderChooser.h"

#include <QDir>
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

    void blankNameStoresNothingAndKeepsTheSheet()
    {
        DevWorkspaceFixture f;
        draft(f.controller, u" \n "_s, u"x"_s);
        QVERIFY(!DevProjectEditor::canSave(f.controller.state().projectDraftName));
        QVERIFY(DevProjectEditor(f.controller).save().ok());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM project;"_s), u"0"_s);
        QVERIFY(f.controller.state().projectSheetPresented);
    }

    void failedWriteKeepsTheSheetOpenWithTheReason()
    {
        DevWorkspaceFixture f;
        f.t.engineExec(
            u"CREATE TRIGGER refuse BEFORE INSERT ON project BEGIN SELECT RAISE(ABORT, 'slug taken'); END;"_s);
        draft(f.controller, u"Acme"_s, u"acme"_s);
        const Result<void> result = DevProjectEditor(f.controller).save();
        QCOMPARE(result.error(), u"Saving the project failed: slug taken"_s);
        QVERIFY(f.controller.state().projectSheetPresented);
        QCOMPARE(f.controller.state().projectDraftName, u"Acme"_s);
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
