#include "hub/KnowledgeScreen.h"

#include "TestRegistry.h"
#include "db/LocalDB.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestKnowledgeScreen final : public QObject
{
    Q_OBJECT

private slots:
    void attachNoteAddsEvidenceAndSearchLeavesSyncHealthAlone()
    {
        TempDatabase temp;
        LocalDB& db = temp.db();
        QVERIFY(db.exec(u"INSERT INTO sync_health(source, status, last_error, updated_at) VALUES('zeta','ok',NULL,1);"
                        "INSERT INTO sync_health(source, status, last_error, updated_at) "
                        "VALUES('inbox','failed','timeout',1);"
                        "INSERT INTO sync_health(source, status, cursor, counts_json, updated_at) "
                        "VALUES('bootstrap','ok',7,'{\"n\":1}',1);"_s));
        QVERIFY(db.run(u"INSERT INTO work_evidence(id, module, kind, title, source, uri, summary, created_at) "
                       "VALUES('e1','jex','','Plain row','','','','');"_s));
        KnowledgeScreen screen(db, temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        screen.create();
        screen.create();
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM work_evidence WHERE title='Jex knowledge note' AND kind='note' "
                           "AND uri='' AND context_id IS NULL AND metadata_json='{}' AND id LIKE 'ev:swift:%';"_s),
                 std::optional(u"2"_s));
        QTRY_COMPARE(screen.figures().at(0).value, u"3"_s);
        const QList<JexRecordListData> lists = screen.lists();
        const JexListRow note = lists.at(0).rows.first();
        QCOMPARE(note.status, u"note"_s);
        QVERIFY(note.footer.startsWith(u"jex-hub · 20"_s));
        const JexListRow plain = lists.at(0).rows.last();
        QCOMPARE(plain.status, u"evidence"_s);
        QCOMPARE(plain.footer, QString());

        QStringList sources;
        for (const JexListRow& row : lists.at(1).rows)
            sources << row.title + u':' + row.detail + u':' + row.footer;
        QCOMPARE(
            sources,
            (QStringList { u"bootstrap:{\"n\":1}:cursor 7"_s, u"inbox:timeout:cursor 0"_s, u"zeta:{}:cursor 0"_s }));
        QCOMPARE(screen.figures().at(2).value, u"1"_s);

        screen.setSearch(u"nothing like it"_s);
        QTRY_COMPARE(screen.lists().at(0).emptyText, u"No Jex evidence matches this search."_s);
        QCOMPARE(screen.lists().at(0).rows.size(), 0);
        QCOMPARE(screen.lists().at(1).rows.size(), 3);
        QCOMPARE(screen.figures().at(0).value, u"3"_s);
    }

    // A search finds evidence behind the 200 newest rows the list shows and counts it whole; the figure counts every
    // row. It said "No Jex evidence matches this search." over stored evidence that held the words.
    void searchFindsEvidencePastTheList()
    {
        TempDatabase temp;
        QVERIFY(temp.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO work_evidence(id, module, kind, title, source, uri, summary, created_at) "
            "SELECT 'e' || i, 'jex', 'note', 'Note ' || i, 'agent', '', CASE WHEN i > 290 THEN 'Receipt from Acme' "
            "END, strftime('%Y-%m-%dT%H:%M:%SZ', 1800000000 - i * 60, 'unixepoch') FROM n;"_s));
        KnowledgeScreen screen(temp.db(), temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(screen.lists().at(0).rows.size(), 200);
        QCOMPARE(screen.header().count, u"300 evidence rows"_s);
        screen.setSearch(u"ACME"_s);
        QTRY_COMPARE(screen.header().count, u"10 evidence rows"_s);
        QCOMPARE(screen.lists().at(0).rows.size(), 10);
        QCOMPARE(screen.lists().at(0).rows.constFirst().title, u"Note 291"_s);
        QCOMPARE(screen.figures().at(0).value, u"300"_s);
        screen.setSearch(QString());
        QTRY_COMPARE(screen.header().count, u"300 evidence rows"_s);
        QCOMPARE(screen.lists().at(0).rows.size(), 200);
    }

    // Under another program's write lock Attach Note writes nothing and says the database is busy; the next one that
    // is stored takes the message away.
    void aNoteUnderAHeldLockSaysBusyUntilOneIsStored()
    {
        TempDatabase temp;
        temp.db().setBusyTimeout(100);
        KnowledgeScreen screen(temp.db(), temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        QVERIFY(temp.engineExec(u"BEGIN IMMEDIATE;"_s));
        screen.create();
        QVERIFY(temp.engineExec(u"COMMIT;"_s));
        QCOMPARE(screen.errorText(),
                 u"Saving the evidence failed: the database is busy (another program is writing)"_s);
        QCOMPARE(temp.engineScalar(u"SELECT COUNT(*) FROM work_evidence;"_s), u"0"_s);

        screen.create();
        QCOMPARE(screen.errorText(), QString());
        QCOMPARE(temp.engineScalar(u"SELECT COUNT(*) FROM work_evidence;"_s), u"1"_s);
    }
};

PAVONET_TEST_CLASS(TestKnowledgeScreen)
#include "TestKnowledgeScreen.moc"
