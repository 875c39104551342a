#include "dev/sheets/DevOpsSheet.h"

#include "TestRegistry.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/kit/DevFormControls.h"
#include "dev/sheets/DevProjectSheet.h"
#include "ui/PillButton.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDevOpsSheet final : public QObject
{
    Q_OBJECT

private slots:
    void askNeedsAProjectAndAQuestion()
    {
        DevWorkspaceFixture f;
        DevOpsSheet sheet(DevOpsSheet::Kind::Ask, &f.controller);
        QCOMPARE(sheet.subtitle(), u"No project selected"_s);
        sheet.editor()->setPlainText(u"Why?"_s);
        QVERIFY(!sheet.saveButton()->isEnabled());
        f.select();
        QTRY_COMPARE(sheet.subtitle(), u"App p1"_s);
        QVERIFY(sheet.saveButton()->isEnabled());
        sheet.editor()->setPlainText(u" \n "_s);
        QTRY_VERIFY(!sheet.saveButton()->isEnabled());
        QCOMPARE(sheet.segment(u"Target"_s)->selectedValues(), QStringList { u"Human/agent"_s });
        QCOMPARE(sheet.segment(u"Urgency"_s)->selectedValues(), QStringList { u"normal"_s });
    }

    void busyAskReadsSavingAndHoldsCancel()
    {
        DevWorkspaceFixture f;
        f.select();
        DevOpsSheet sheet(DevOpsSheet::Kind::Ask, &f.controller);
        f.controller.updateState([](DevWorkspaceState& state) {
            state.askDraftQuestion = u"Why?"_s;
            state.askDraftBusy = true;
        });
        QTRY_COMPARE(sheet.saveButton()->text(), u"Saving"_s);
        QCOMPARE(sheet.saveButton()->symbol(), u"hourglass"_s);
        QVERIFY(!sheet.saveButton()->isEnabled());
        QVERIFY(!sheet.cancelButton()->isEnabled());
    }

    void changesInOneTurnDrawTheSheetOnce()
    {
        DevWorkspaceFixture f;
        DevOpsSheet sheet(DevOpsSheet::Kind::Ask, &f.controller);
        QSignalSpy drawn(sheet.editor(), &QPlainTextEdit::textChanged);
        f.controller.updateState([](DevWorkspaceState& state) { state.askDraftQuestion = u"W"_s; });
        f.controller.updateState([](DevWorkspaceState& state) { state.askDraftQuestion = u"Why?"_s; });
        f.select();
        QCOMPARE(sheet.subtitle(), u"No project selected"_s);
        QTRY_COMPARE(sheet.subtitle(), u"App p1"_s);
        QCOMPARE(drawn.count(), 1);
        QCOMPARE(sheet.editor()->toPlainText(), u"Why?"_s);
        QVERIFY(sheet.saveButton()->isEnabled());
    }

    void segmentsSelectExactValuesOnly()
    {
        DevWorkspaceFixture f;
        DevProjectSheet sheet(&f.controller);
        DevSegment* groups = sheet.segment(u"Quick Group"_s);
        for (const QString& typed : { u"Clients "_s, u"clients"_s }) {
            sheet.field(u"Rail Group"_s)->lineEdit()->setText(QString());
            QTest::keyClicks(sheet.field(u"Rail Group"_s)->lineEdit(), typed);
            QCOMPARE(f.controller.state().projectDraftCategory, typed);
            QVERIFY(groups->selectedValues().isEmpty());
        }
        groups->button(u"Ops"_s)->click();
        QCOMPARE(sheet.field(u"Rail Group"_s)->lineEdit()->text(), u"Ops"_s);
        QCOMPARE(groups->selectedValues(), QStringList { u"Ops"_s });
        sheet.segment(u"Status"_s)->button(u"paused"_s)->click();
        QCOMPARE(f.controller.state().projectDraftStatus, u"paused"_s);
        QCOMPARE(sheet.segment(u"Status"_s)->selectedValues(), QStringList { u"paused"_s });
        sheet.segment(u"Host"_s)->button(u"hetzner"_s)->click();
        QCOMPARE(sheet.badge(), u"Server"_s);
    }

    void projectSheetSaveFollowsTheName()
    {
        DevWorkspaceFixture f;
        f.controller.beginCreateProject();
        DevProjectSheet sheet(&f.controller);
        QCOMPARE(sheet.title(), u"Add Project"_s);
        QCOMPARE(sheet.saveButton()->text(), u"Create Project"_s);
        QCOMPARE(sheet.field(u"Name"_s)->lineEdit()->text(), u"New Project"_s);
        sheet.field(u"Name"_s)->lineEdit()->clear();
        QTest::keyClicks(sheet.field(u"Name"_s)->lineEdit(), u"  "_s);
        QVERIFY(!sheet.saveButton()->isEnabled());
        QTest::keyClicks(sheet.field(u"Name"_s)->lineEdit(), u"Acme"_s);
        sheet.saveButton()->click();
        QCOMPARE(f.scalar(u"SELECT name || '|' || slug FROM project;"_s), u"Acme|new-project"_s);
        QVERIFY(!f.controller.state().projectSheetPresented);
    }

    // A long paste, or a long stored value, is kept whole: each field cut it at 32,767 characters without a word.
    void projectFieldsKeepALongValueWhole()
    {
        DevWorkspaceFixture f;
        f.controller.beginCreateProject();
        DevProjectSheet sheet(&f.controller);
        const QString pasted = u"p"_s.repeated(100'000);
        const QList<std::pair<QString, QString DevWorkspaceState::*>> fields {
            { u"Name"_s, &DevWorkspaceState::projectDraftName },
            { u"Slug"_s, &DevWorkspaceState::projectDraftSlug },
            { u"Rail Group"_s, &DevWorkspaceState::projectDraftCategory },
            { u"Local Repo Folder"_s, &DevWorkspaceState::projectDraftRepoPath },
            { u"Control Dir"_s, &DevWorkspaceState::projectDraftControlDir },
        };
        for (const auto& [label, draft] : fields) {
            QLineEdit* edit = sheet.field(label)->lineEdit();
            edit->selectAll();
            edit->insert(pasted);
            QCOMPARE((f.controller.state().*draft).size(), pasted.size());
        }
        f.controller.updateState([&](DevWorkspaceState& state) { state.projectDraftName = pasted + u"x"_s; });
        QCOMPARE(sheet.field(u"Name"_s)->lineEdit()->text().size(), pasted.size() + 1);
    }
};

PAVONET_TEST_CLASS(TestDevOpsSheet)
#include "TestDevOpsSheet.moc"
