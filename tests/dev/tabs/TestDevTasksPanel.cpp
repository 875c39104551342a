#include "dev/tabs/DevTasksPanel.h"

#include "TestRegistry.h"
#include "dev/DevWorkspaceFixture.h"
#include "doubles/UserPointer.h"
#include "ui/PillButton.h"
#include "ui/SinglePress.h"

#include <QPointer>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDevTasksPanel final : public QObject
{
    Q_OBJECT

private slots:
    // A double or triple click on Bug or Task files one item.
    void aMultipleClickFilesOneItem_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("triple");
        QTest::newRow("Bug, double") << u"Bug"_s << u"bug"_s << false;
        QTest::newRow("Bug, triple") << u"Bug"_s << u"bug"_s << true;
        QTest::newRow("Task, triple") << u"Task"_s << u"task"_s << true;
    }

    void aMultipleClickFilesOneItem()
    {
        QFETCH(QString, button);
        QFETCH(QString, kind);
        QFETCH(bool, triple);
        SinglePress::install();
        DevWorkspaceFixture f;
        f.select();
        DevTasksPanel panel(&f.controller);
        panel.resize(1000, 800);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const UserPointer pointer = UserPointer::over(panel.button(button));
        if (triple)
            pointer.tripleClick();
        else
            pointer.doubleClick();
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM work_item WHERE kind='%1';"_s.arg(kind)), u"1"_s);
    }

    void lanesCountEveryItemAndShowTheFirstFour()
    {
        DevWorkspaceFixture f;
        DevTasksPanel panel(&f.controller);
        QCOMPARE(panel.laneCount(u"Inbox"_s), 0);
        QCOMPARE(panel.caption(), u"open a shell to capture evidence"_s);
        QVERIFY(!panel.button(u"From Terminal"_s)->isEnabled());

        DevWorkspaceSnapshot snapshot;
        OpsProjectRow project;
        project.id = u"p1"_s;
        snapshot.projects << project;
        snapshot.devProjectId = u"p1"_s;
        for (int i = 0; i < 7; ++i) {
            WorkItemRecord item;
            item.id = u"i%1"_s.arg(i);
            item.status = u"open"_s;
            snapshot.devRows.workItems << item;
        }
        DevWorkspaceReader::showLoaded(snapshot.devRows);
        f.controller.applySnapshot(snapshot, false);
        QCOMPARE(panel.laneCount(u"Inbox"_s), 7);
        QCOMPARE(panel.laneCards(u"Inbox"_s), (QStringList { u"i0"_s, u"i1"_s, u"i2"_s, u"i3"_s }));
        QCOMPARE(panel.laneCount(u"Review"_s), 0);
    }

    void onlyTheCardOfAChangedItemIsDrawnAgain()
    {
        DevWorkspaceFixture f;
        DevTasksPanel panel(&f.controller);
        DevWorkspaceSnapshot snapshot;
        OpsProjectRow project;
        project.id = u"p1"_s;
        snapshot.projects << project;
        snapshot.devProjectId = u"p1"_s;
        for (int i = 0; i < 3; ++i) {
            WorkItemRecord item;
            item.id = u"i%1"_s.arg(i);
            item.title = u"Item %1"_s.arg(i);
            item.status = u"open"_s;
            snapshot.devRows.workItems << item;
        }
        DevWorkspaceReader::showLoaded(snapshot.devRows);
        f.controller.applySnapshot(snapshot, false);
        const auto cards = [&] {
            QList<QPointer<QWidget>> shown;
            for (QWidget* card : panel.cardWidgets(u"Inbox"_s))
                shown << card;
            return shown;
        };
        const QList<QPointer<QWidget>> first = cards();
        QCOMPARE(first.size(), 3);

        DevWorkspaceReader::showLoaded(snapshot.devRows);

        f.controller.applySnapshot(snapshot, false);
        QCOMPARE(cards(), first);

        snapshot.devRows.workItems[1].title = u"Renamed"_s;
        DevWorkspaceReader::showLoaded(snapshot.devRows);
        f.controller.applySnapshot(snapshot, false);
        QTRY_VERIFY(!first.at(1));
        const QList<QPointer<QWidget>> after = cards();
        QCOMPARE(after.at(0), first.at(0));
        QCOMPARE(after.at(2), first.at(2));
        QCOMPARE(panel.laneCards(u"Inbox"_s), (QStringList { u"i0"_s, u"i1"_s, u"i2"_s }));
    }

    void failedQuickTaskShowsTheReason()
    {
        DevWorkspaceFixture f;
        f.select();
        f.t.engineExec(
            u"CREATE TRIGGER refuse BEFORE INSERT ON work_item BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s);
        DevTasksPanel panel(&f.controller);
        panel.button(u"Task"_s)->click();
        QVERIFY(panel.errorText().contains(u"refused"_s));
    }
};

PAVONET_TEST_CLASS(TestDevTasksPanel)
#include "TestDevTasksPanel.moc"
