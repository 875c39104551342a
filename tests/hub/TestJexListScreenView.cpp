#include "hub/JexListScreenView.h"

#include "TestRegistry.h"
#include "db/LocalDB.h"
#include "doubles/TempDatabase.h"
#include "hub/AgentsScreen.h"
#include "hub/FlowsScreen.h"
#include "hub/JexAgentCard.h"
#include "hub/KnowledgeScreen.h"
#include "ui/ClampedText.h"
#include "ui/StatCard.h"

#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestJexListScreenView final : public QObject
{
    Q_OBJECT

private slots:
    void agentGridKeepsToTheViewWhateverTheAgentsHold()
    {
        TempDatabase temp;
        const QString word = QString(300, u'x');
        QVERIFY(temp.db().run(u"INSERT INTO work_agent(id, module, name, tool, role, status, current_task, "
                              "updated_at) VALUES('long','jex',?,?,?,'live',?,'2026-01-02T00:00:00Z'), "
                              "('plain','jex','Scout','codex','reviewer','ready','','2026-01-01T00:00:00Z');"_s,
                              { word, word, word, word }));
        JexListScreenView view(new AgentsScreen(temp.db(), temp.path(), nullptr));
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QTRY_COMPARE(view.findChildren<JexAgentCard*>().size(), 2);
        QWidget* viewport = view.findChild<QScrollArea*>()->viewport();
        QTRY_VERIFY(view.content()->width() <= viewport->width());
        QTRY_VERIFY(view.findChildren<JexAgentCard*>().constLast()->width() >= 260);
        QList<QWidget*> shown;
        for (JexAgentCard* card : view.findChildren<JexAgentCard*>()) {
            QVERIFY2(card->width() >= 260, qPrintable(QString::number(card->width())));
            shown << card;
        }
        for (StatCard* figure : view.findChildren<StatCard*>())
            shown << figure;
        for (QWidget* widget : std::as_const(shown)) {
            const QRect box(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            QVERIFY2(viewport->rect().contains(box), qPrintable(widget->metaObject()->className()));
        }
    }

    // A flow's title comes from any writer of the work table: an override in it cannot reorder its row ("evil-prod"
    // shown as "dorp-live").
    void rowTitleShowsAsAPlainLine()
    {
        TempDatabase temp;
        QVERIFY(temp.db().run(u"INSERT INTO work_item(id, module, kind, title, status, updated_at) "
                              "VALUES('a','jex','flow',?,'open','2026-01-01T00:00:00Z');"_s,
                              { u"\u202Eevil-prod\u202C"_s }));
        JexListScreenView view(new FlowsScreen(temp.db(), temp.path(), nullptr));
        QTRY_VERIFY(view.findChild<QWidget*>(u"row:a"_s));
        QStringList texts;
        for (const QLabel* label : view.findChild<QWidget*>(u"row:a"_s)->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(u"evil-prod"_s), qPrintable(texts.join(u'|')));
    }

    // A search keystroke and a read that found nothing new keep the rows of the records still listed: nothing is
    // built again, only the rows that no longer match go.
    void refreshesKeepTheRowsOfUnchangedRecords()
    {
        TempDatabase temp;
        for (const char* id : { "a", "b", "c" })
            QVERIFY(temp.db().run(u"INSERT INTO work_item(id, module, kind, title, status, updated_at) "
                                  "VALUES(?,'jex','flow',?,'open','2026-01-01T00:00:00Z');"_s,
                                  { QString::fromLatin1(id), u"Flow "_s + QLatin1String(id) }));
        auto* flows = new FlowsScreen(temp.db(), temp.path(), nullptr);
        JexListScreenView view(flows);
        QTRY_VERIFY(view.findChild<QWidget*>(u"row:c"_s));
        QWidget* rowA = view.findChild<QWidget*>(u"row:a"_s);
        QVERIFY(rowA);

        flows->setSearch(u"flow a"_s);
        QTRY_VERIFY(!view.findChild<QWidget*>(u"row:c"_s));
        QCOMPARE(view.findChild<QWidget*>(u"row:a"_s), rowA);

        flows->setSearch(QString());
        QTRY_VERIFY(view.findChild<QWidget*>(u"row:c"_s));
        QSignalSpy read(flows, &JexListScreenController::changed);
        flows->refresh();
        QVERIFY(read.wait(TestWait::timeoutMs));
        QCOMPARE(view.findChild<QWidget*>(u"row:a"_s), rowA);
    }

    // A row's footer takes the row's width: a source of a hundred characters is whole on a wide window and cut with an
    // ellipsis only where the row ends.
    void footersAreCutAtTheRowsWidth()
    {
        TempDatabase temp;
        const QString source = u"crawler "_s.repeated(12).trimmed();
        QVERIFY(temp.db().run(u"INSERT INTO work_evidence(id, module, kind, title, source, created_at) "
                              "VALUES('e1','jex','note','Evidence',?,'2026-01-02T00:00:00Z');"_s,
                              { source }));
        JexListScreenView view(new KnowledgeScreen(temp.db(), temp.path(), nullptr));
        view.resize(1200, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QTRY_COMPARE(view.findChildren<ClampedText*>(u"footer"_s).size(), 1);
        ClampedText* footer = view.findChildren<ClampedText*>(u"footer"_s).constFirst();
        QTRY_COMPARE(footer->lines(footer->width()), QStringList { source + u" · 2026-01-02T00:00:00Z"_s });
        view.resize(500, 700);
        QTRY_VERIFY(footer->lines(footer->width()).constFirst().endsWith(u"…"_s));
        QVERIFY(footer->x() + footer->width() <= footer->parentWidget()->width());
    }
};

PAVONET_TEST_CLASS(TestJexListScreenView)
#include "TestJexListScreenView.moc"
