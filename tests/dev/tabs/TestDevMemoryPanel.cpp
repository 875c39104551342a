#include "dev/tabs/DevMemoryPanel.h"

#include "TestRegistry.h"
#include "dev/DevKitTexts.h"
#include "dev/DevWorkspaceFixture.h"
#include "doubles/UserPointer.h"
#include "ui/PillButton.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDevMemoryPanel final : public QObject
{
    Q_OBJECT

private slots:
    void onlyProposedEntriesCanBeApproved()
    {
        DevWorkspaceFixture f;
        DevMemoryPanel panel(&f.controller);
        QCOMPARE(panel.groupEntries(u"Approved Knowledge"_s), QStringList { u"No approved knowledge yet."_s });
        QCOMPARE(panel.groupEntries(u"Review Queue"_s), QStringList { u"No review queue yet."_s });
        QVERIFY(panel.emptyHelpShown());

        f.select();
        f.t.engineExec(u"INSERT INTO work_memory(id, context_id, module, kind, body, status) VALUES"
                       "('m1', 'ctx:dev:app', 'dev', 'fact', 'a', 'proposed'),"
                       "('m2', 'ctx:dev:app', 'dev', 'fact', 'b', 'rejected');"_s);
        DevWorkspaceSnapshot snapshot;
        snapshot.projects = f.controller.state().projects;
        snapshot.devProjectId = u"p1"_s;
        snapshot.devRows.workContextId = u"ctx:dev:app"_s;
        for (const auto& [id, status] :
             { std::pair { "m1", "proposed" }, std::pair { "m2", "rejected" }, std::pair { "m3", "approved" } }) {
            WorkMemoryRecord memory;
            memory.id = QString::fromLatin1(id);
            memory.status = QString::fromLatin1(status);
            snapshot.devRows.memory << memory;
        }
        DevWorkspaceReader::showLoaded(snapshot.devRows);
        f.controller.applySnapshot(snapshot, true);
        QCOMPARE(panel.groupEntries(u"Review Queue"_s), (QStringList { u"m1"_s, u"m2"_s }));
        QCOMPARE(panel.groupEntries(u"Approved Knowledge"_s), QStringList { u"m3"_s });
        QVERIFY(!panel.emptyHelpShown());
        QVERIFY(!panel.approveButton(u"m2"_s));
        QVERIFY(!panel.approveButton(u"m3"_s));
        panel.approveButton(u"m1"_s)->click();
        QCOMPARE(f.scalar(u"SELECT status FROM work_memory WHERE id='m1';"_s), u"approved"_s);
    }

    // An approved entry moves up into Approved Knowledge and the next one of the queue takes its place under the
    // pointer: the second press of a double click (Qt hands it over as a double-click event) approves nothing.
    void doubleClickOnApproveApprovesOneEntry()
    {
        DevWorkspaceFixture f;
        f.select();
        f.t.engineExec(u"INSERT INTO work_memory(id, context_id, module, kind, body, status) VALUES"
                       "('m1', 'ctx:dev:app', 'dev', 'fact', 'a', 'proposed'),"
                       "('m2', 'ctx:dev:app', 'dev', 'fact', 'b', 'proposed');"_s);
        const auto show = [&f](const QString& firstStatus) {
            DevWorkspaceSnapshot snapshot;
            snapshot.projects = f.controller.state().projects;
            snapshot.devProjectId = u"p1"_s;
            snapshot.devRows.workContextId = u"ctx:dev:app"_s;
            for (const auto& [id, status] : { std::pair { u"m0"_s, u"approved"_s }, std::pair { u"m1"_s, firstStatus },
                                              std::pair { u"m2"_s, u"proposed"_s } }) {
                WorkMemoryRecord memory;
                memory.id = id;
                memory.status = status;
                memory.body = u"entry"_s;
                snapshot.devRows.memory << memory;
            }
            DevWorkspaceReader::showLoaded(snapshot.devRows);
            f.controller.applySnapshot(snapshot, true);
        };
        show(u"proposed"_s);
        DevMemoryPanel panel(&f.controller);
        panel.resize(700, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel, TestWait::timeoutMs));
        QAbstractButton* first = panel.approveButton(u"m1"_s);
        const QPoint at = first->mapTo(&panel, first->rect().center());
        QTRY_COMPARE(panel.childAt(at), first);
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(f.scalar(u"SELECT status FROM work_memory WHERE id='m1';"_s), u"approved"_s);

        show(u"approved"_s); // the read after the write
        QTRY_VERIFY(panel.approveButton(u"m2"_s) && panel.childAt(at) == panel.approveButton(u"m2"_s));
        QWidget* under = panel.childAt(at);
        QTest::mouseEvent(QTest::MouseDClick, under, Qt::LeftButton, {}, under->rect().center());
        QTest::mouseRelease(under, Qt::LeftButton);
        QCOMPARE(f.scalar(u"SELECT status FROM work_memory WHERE id='m2';"_s), u"proposed"_s);
    }

    // Two clicks 0.7 s apart on an entry's approve: the entry approved waits in its place in the queue, dimmed, and
    // Approved Knowledge above does not grow, so the second click approves nothing; both move once the pointer leaves.
    void slowDoubleClickOnApproveApprovesOneEntry()
    {
        DevWorkspaceFixture f;
        f.select();
        f.t.engineExec(u"INSERT INTO work_memory(id, context_id, module, kind, body, status) VALUES"
                       "('m1', 'ctx:dev:app', 'dev', 'fact', 'a', 'proposed'),"
                       "('m2', 'ctx:dev:app', 'dev', 'fact', 'b', 'proposed');"_s);
        const auto show = [&f](const QString& firstStatus) {
            DevWorkspaceSnapshot snapshot;
            snapshot.projects = f.controller.state().projects;
            snapshot.devProjectId = u"p1"_s;
            snapshot.devRows.workContextId = u"ctx:dev:app"_s;
            for (const auto& [id, status] : { std::pair { u"m0"_s, u"approved"_s }, std::pair { u"m1"_s, firstStatus },
                                              std::pair { u"m2"_s, u"proposed"_s } }) {
                WorkMemoryRecord memory;
                memory.id = id;
                memory.status = status;
                memory.body = u"entry"_s;
                snapshot.devRows.memory << memory;
            }
            DevWorkspaceReader::showLoaded(snapshot.devRows);
            f.controller.applySnapshot(snapshot, true);
        };
        show(u"proposed"_s);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* panel = new DevMemoryPanel(&f.controller);
        auto* scroll = new QScrollArea; // as its frame shows it
        scroll->setWidgetResizable(true);
        scroll->setWidget(panel);
        layout->addWidget(scroll, 1);
        auto* outside = new QWidget;
        outside->setFixedWidth(80);
        layout->addWidget(outside);
        window.resize(780, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::timeoutMs));
        QPointer<QAbstractButton> first = panel->approveButton(u"m1"_s);
        const UserPointer approve = UserPointer::over(first);
        const QPoint place = first->mapTo(&window, QPoint());
        approve.move();
        approve.click();
        QCOMPARE(f.scalar(u"SELECT status FROM work_memory WHERE id='m1';"_s), u"approved"_s);
        show(u"approved"_s); // the read after the write
        approve.click(700);
        QCOMPARE(f.scalar(u"SELECT status FROM work_memory WHERE id='m2';"_s), u"proposed"_s);
        QCOMPARE(first->mapTo(&window, QPoint()), place);
        QVERIFY(!first->isEnabled());
        QCOMPARE(panel->groupEntries(u"Approved Knowledge"_s), QStringList { u"m0"_s });

        UserPointer::over(outside).move();
        QCOMPARE(panel->groupEntries(u"Approved Knowledge"_s), (QStringList { u"m0"_s, u"m1"_s }));
        QCOMPARE(panel->groupEntries(u"Review Queue"_s), QStringList { u"m2"_s });
        QTRY_VERIFY(!first);
    }

    void typingADraftKeepsTheEntriesAndAChangedEntryAloneIsDrawnAgain()
    {
        DevWorkspaceFixture f;
        f.select();
        DevMemoryPanel panel(&f.controller);
        DevWorkspaceSnapshot snapshot;
        snapshot.projects = f.controller.state().projects;
        snapshot.devProjectId = u"p1"_s;
        for (const char* id : { "m1", "m2", "m3" }) {
            WorkMemoryRecord memory;
            memory.id = QString::fromLatin1(id);
            memory.body = u"body"_s;
            memory.status = u"proposed"_s;
            snapshot.devRows.memory << memory;
        }
        DevWorkspaceReader::showLoaded(snapshot.devRows);
        f.controller.applySnapshot(snapshot, true);
        const auto rows = [&] {
            QList<QPointer<QWidget>> shown;
            for (QWidget* row : panel.rowWidgets())
                shown << row;
            return shown;
        };
        const QList<QPointer<QWidget>> first = rows();
        QCOMPARE(first.size(), 3);

        panel.editor()->setPlainText(u"a draft"_s);
        panel.editor()->insertPlainText(u" grows"_s);
        DevWorkspaceReader::showLoaded(snapshot.devRows);
        f.controller.applySnapshot(snapshot, true);
        QCOMPARE(rows(), first);

        snapshot.devRows.memory[2].body = u"edited"_s;
        DevWorkspaceReader::showLoaded(snapshot.devRows);
        f.controller.applySnapshot(snapshot, true);
        QTRY_VERIFY(!first.at(2));
        const QList<QPointer<QWidget>> after = rows();
        QCOMPARE(after.mid(0, 2), first.mid(0, 2));
        QVERIFY(after.at(2));
    }

    void editorAndTemplatesFollowTheDraft()
    {
        DevWorkspaceFixture f;
        f.select();
        DevMemoryPanel panel(&f.controller);
        QCOMPARE(panel.proposeButton()->text(), u"Propose fact"_s);
        panel.button(u"Gotcha"_s)->click();
        panel.button(u"Command"_s)->click();
        QCOMPARE(panel.proposeButton()->text(), u"Propose command"_s);
        QVERIFY(panel.editor()->toPlainText().startsWith(u"Useful command for App p1:"_s));
        panel.editor()->setPlainText(u"  typed  "_s);
        QCOMPARE(f.controller.state().memoryDraft, u"  typed  "_s);
        panel.proposeButton()->click();
        QCOMPARE(f.scalar(u"SELECT kind || '|' || body FROM work_memory;"_s), u"command|typed"_s);
        QCOMPARE(panel.editor()->toPlainText(), QString());
        QCOMPARE(panel.proposeButton()->text(), u"Propose fact"_s);
    }

    // Space on a template pill puts the keyboard into the template, at the end of its first field: the keys typed next
    // fill it in, where they stayed on the pill beside "Propose" and staged the template again.
    void aTemplatePillPutsTheKeyboardInItsFirstField_data()
    {
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("filledLine");
        QTest::newRow("gotcha") << u"Gotcha"_s << u"- What went wrong: ok"_s;
        QTest::newRow("command") << u"Command"_s << u"command: ok"_s;
    }

    void aTemplatePillPutsTheKeyboardInItsFirstField()
    {
        QFETCH(QString, pill);
        QFETCH(QString, filledLine);
        DevWorkspaceFixture f;
        f.select();
        DevMemoryPanel panel(&f.controller);
        panel.resize(700, 800);
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel, TestWait::timeoutMs));
        panel.button(pill)->setFocus(Qt::TabFocusReason);
        for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Space, Qt::Key_O, Qt::Key_K })
            QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QApplication::focusWidget(), panel.editor());
        QVERIFY2(panel.editor()->toPlainText().split(u'\n').contains(filledLine),
                 qPrintable(panel.editor()->toPlainText()));
        QCOMPARE(f.controller.state().memoryDraft, panel.editor()->toPlainText());
    }

    void anEntryStoredWithNullsShowsItsIdAndNoLoneSeparator()
    {
        DevWorkspaceFixture f(true);
        f.storeApp(u"INSERT INTO work_memory(id, context_id, module, kind, body, confidence, status) "
                   "VALUES('mem:1', 'ctx:dev:app', 'dev', NULL, 'keep the cache warm', NULL, 'proposed');"_s);
        DevMemoryPanel panel(&f.controller);
        f.controller.refresh(false);
        QTRY_COMPARE(panel.groupEntries(u"Review Queue"_s), QStringList { u"mem:1"_s });
        const QWidget* card = panel.findChild<QWidget*>(u"memory:mem:1"_s);
        QVERIFY(card);
        QCOMPARE(kitTexts(card), (QStringList { u"mem:1"_s, u"proposed"_s, u"keep the cache warm"_s }));
    }
};

PAVONET_TEST_CLASS(TestDevMemoryPanel)
#include "TestDevMemoryPanel.moc"
