#include "TestRegistry.h"

#include "db/CRMRows.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

namespace {
const QString opening = QStringLiteral("\n\nKNOWN CONTEXT (curated memory \u2014 treat as true, never contradict):\n");

// Entries "scope|body", created in list order.
void addMemory(TempDatabase& t, const QStringList& entries)
{
    static int n = 0;
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        ++n;
        t.engineExec(QStringLiteral("INSERT INTO work_memory_entries(id, scope, body, created_at) "
                                    "VALUES('mem:%1', '%2', '%3', '2025-01-01 %4');")
                         .arg(n)
                         .arg(parts.at(0), parts.at(1))
                         .arg(n, 6, 10, QLatin1Char('0')));
    }
}

QStringList describe(const QList<ContactActivityRow>& rows)
{
    QStringList lines;
    for (const ContactActivityRow& row : rows)
        lines << QStringLiteral("%1 %2 %3 [%4] %5").arg(row.id, row.kind, row.title, row.detail).arg(row.ts);
    return lines;
}
} // namespace

class TestLocalDBActivity final : public QObject
{
    Q_OBJECT

private slots:
    void feedMergesMessagesNotesAndCalls_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");

        const QStringList all {
            "call:c1 Call Call recording [] 800",        "msg:m8 Message EMAIL inbound [same time] 700",
            "note:n1 Note Note added [noted] 700",       "call:c3 Call Kickoff [queued] 700",
            "msg:m4 Message EMAIL inbound [mail] 400",   "msg:m2 Message WHATSAPP inbound [voice text] 200",
            "msg:m1 Message WHATSAPP outbound [hi] 100", "call:c2 Call Call recording [ready] 50",
        };
        QTest::newRow("everything") << 50 << all;
        QTest::newRow("newest three of the union") << 3 << all.mid(0, 3);
        QTest::newRow("limit 0") << 0 << QStringList();
    }

    void feedMergesMessagesNotesAndCalls()
    {
        QFETCH(int, limit);
        QFETCH(QStringList, expected);

        TempDatabase t;
        t.engineExec(
            QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, contact_id, deleted_at) VALUES"
                           "('cv:1', 'local', 'WHATSAPP', 'ct:a', NULL), ('cv:2', 'other', 'EMAIL', 'ct:a', NULL),"
                           "('cv:del', 'local', 'EMAIL', 'ct:a', 9), ('cv:b', 'local', 'EMAIL', 'ct:b', NULL);"));
        t.engineExec(
            QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, ts, deleted_at) VALUES"
                           "('m1', 'cv:1', 'out', 'hi', 100, NULL),"
                           "('m2', 'cv:1', 'IN', '', 200, NULL),"
                           "('m3', 'cv:1', 'IN', '', 300, NULL),"
                           "('m4', 'cv:2', '', 'mail', 400, NULL),"
                           "('m5', 'cv:1', 'Out', 'deleted', 500, 501),"
                           "('m6', 'cv:del', 'IN', 'hidden chat', 600, NULL),"
                           "('m7', 'cv:b', 'IN', 'someone else', 650, NULL),"
                           "('m8', 'cv:2', NULL, 'same time', 700, NULL);"));
        t.engineExec(QStringLiteral("INSERT INTO audio_transcript(message_id, transcript, created_at, updated_at) "
                                    "VALUES('m2', 'voice text', 1, 1);"));
        t.engineExec(
            QStringLiteral("INSERT INTO contact_note(id, workspace_id, contact_id, body, ts, deleted_at) VALUES"
                           "('n1', 'other', 'ct:a', 'noted', 700, NULL), ('n2', 'local', 'ct:a', 'x', 900, 1);"));
        t.engineExec(QStringLiteral(
            "INSERT INTO call_recording(id, contact_id, title, processing_status, started_at, created_at, updated_at, "
            "deleted_at) VALUES"
            "('c1', 'ct:a', NULL, '', 800, 1, 1, NULL),"
            "('c2', 'ct:a', '', 'ready', 50, 1, 1, NULL),"
            "('c3', 'ct:a', 'Kickoff', 'queued', 700, 1, 1, NULL),"
            "('c4', 'ct:a', 'Deleted', 'ready', 950, 1, 1, 2);"));

        QCOMPARE(describe(t.db().fetchContactActivity(QStringLiteral("ct:a"), limit)), expected);
        QVERIFY(t.db().fetchContactActivity(QStringLiteral("ct:nobody"), 50).isEmpty());
    }

    void memorySnapshotText_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<std::optional<QString>>("contactId");
        QTest::addColumn<QString>("expected");

        const QStringList entries { "business|Sells boats", "contact:ct:a|Prefers e-mail", "business|Based in Kiel",
                                    "contact:ct:b|Someone else" };
        QTest::newRow("business and contact")
            << entries << std::optional<QString>(QStringLiteral("ct:a"))
            << opening + "Business:\n- Sells boats\n- Based in Kiel\nThis contact:\n- Prefers e-mail";
        QTest::newRow("no contact") << entries << std::optional<QString>()
                                    << opening + "Business:\n- Sells boats\n- Based in Kiel";
        QTest::newRow("empty contact") << entries << std::optional<QString>(QString())
                                       << opening + "Business:\n- Sells boats\n- Based in Kiel";
        QTest::newRow("all three in order")
            << QStringList { "contact:ct:a|c", "owner|o1", "business|b", "owner|o2\nsecond line" }
            << std::optional<QString>(QStringLiteral("ct:a"))
            << opening + "Business:\n- b\nOwner:\n- o1\n- o2\nsecond line\nThis contact:\n- c";
        QTest::newRow("owner only") << QStringList { "owner|Remy" } << std::optional<QString>()
                                    << opening + "Owner:\n- Remy";
        QTest::newRow("nothing") << QStringList { "contact:ct:b|x" } << std::optional<QString>(QStringLiteral("ct:a"))
                                 << QString();
    }

    void memorySnapshotText()
    {
        QFETCH(QStringList, entries);
        QFETCH(std::optional<QString>, contactId);
        QFETCH(QString, expected);
        TempDatabase t;
        addMemory(t, entries);
        QCOMPARE(t.db().memorySnapshot(contactId), expected);
    }

    void missingMemoryTableGivesNothing()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("DROP TABLE work_memory_entries;"));
        QVERIFY(t.db().fetchMemoryEntries(QStringLiteral("business")).isEmpty());
        QCOMPARE(t.db().memorySnapshot(QStringLiteral("ct:a")), QString());
        QVERIFY(t.db().run(QStringLiteral("BEGIN;")));
        QVERIFY(t.db().run(QStringLiteral("ROLLBACK;")));
    }

    // The snapshot reads inside a savepoint that is released before it returns: later writes of the engine are
    // seen by the next snapshot, and an enclosing transaction of our own is left open for its owner.
    void snapshotSavepointIsReleased()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addMemory(t, { "business|first" });
        QCOMPARE(db.memorySnapshot(std::nullopt), opening + "Business:\n- first");
        // No read transaction is left behind: it would keep showing the file as it was.
        addMemory(t, { "business|second" });
        QCOMPARE(db.memorySnapshot(std::nullopt), opening + "Business:\n- first\n- second");
        QVERIFY(db.run(QStringLiteral("BEGIN;")));
        QVERIFY(db.run(QStringLiteral("ROLLBACK;")));

        LocalDB::Transaction outer(db);
        QVERIFY(db.run(QStringLiteral("INSERT INTO work_memory_entries(id, scope, body, created_at) "
                                      "VALUES('mem:own', 'owner', 'mine', 'z');")));
        QCOMPARE(db.memorySnapshot(std::nullopt), opening + "Business:\n- first\n- second\nOwner:\n- mine");
        QVERIFY(outer.commit());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT body FROM work_memory_entries WHERE id='mem:own';")),
                 QStringLiteral("mine"));
    }
};

PAVONET_TEST_CLASS(TestLocalDBActivity)
#include "TestLocalDBActivity.moc"
