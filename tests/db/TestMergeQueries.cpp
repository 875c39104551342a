#include "TestRegistry.h"

#include "db/CRMRows.h"
#include "db/ContactQueries.h"
#include "db/MergeQueries.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

namespace {
// Contacts "id|name|live conversations" and identities "contact|email|phone" ("-" for NULL), written as ingestion
// writes them.
void seed(TempDatabase& t, const QStringList& contacts, const QStringList& identities)
{
    const QString workspace = t.db().activeWorkspaceId();
    qint64 updated = 1000;
    for (const QString& contact : contacts) {
        const QStringList parts = contact.split(QLatin1Char('|'));
        const QString id = parts.at(0);
        t.engineExec(
            QStringLiteral("INSERT INTO contact(id, workspace_id, display_name, updated_at) VALUES('%1', '%2', "
                           "'%3', %4);")
                .arg(id, workspace, parts.at(1))
                .arg(updated++));
        for (int n = 0; n < parts.at(2).toInt(); ++n) {
            t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, contact_id, "
                                        "last_ts) VALUES('cv:%1:%2', '%3', 'WHATSAPP', '%1', %4);")
                             .arg(id)
                             .arg(n)
                             .arg(workspace)
                             .arg(updated++));
        }
    }
    int n = 0;
    const auto sqlValue = [](const QString& value) {
        return value == QLatin1String("-") ? QStringLiteral("NULL") : QLatin1Char('\'') + value + QLatin1Char('\'');
    };
    for (const QString& identity : identities) {
        const QStringList parts = identity.split(QLatin1Char('|'));
        t.engineExec(
            QStringLiteral("INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, email, "
                           "phone) VALUES('id:%1', '%2', '%3', 'EMAIL', 'h%1', %4, %5);")
                .arg(n++)
                .arg(workspace, parts.at(0), sqlValue(parts.at(1)), sqlValue(parts.at(2))));
    }
}

QStringList conversationsOf(LocalDB& db, const QString& contactId)
{
    return db.select(QStringLiteral("SELECT id FROM unified_conversation WHERE contact_id=? ORDER BY id;"),
                     { contactId }, [](const Statement& row) { return row.text(0); });
}

// A chain of `links` merges ending at ct:c00: ct:c01 into ct:c00, ct:c02 into ct:c01, ...
QStringList chain(int links, QStringList* contacts)
{
    QStringList merges;
    for (int i = 0; i <= links; ++i)
        *contacts << QStringLiteral("ct:c%1|Link %2|1").arg(i, 2, 10, QLatin1Char('0')).arg(QChar(u'A' + i));
    // From the far end, so each merged contact still has conversations when its turn comes.
    for (int i = links; i > 0; --i)
        merges << QStringLiteral("ct:c%1<ct:c%2").arg(i - 1, 2, 10, QLatin1Char('0')).arg(i, 2, 10, QLatin1Char('0'));
    return merges;
}
} // namespace

class TestMergeQueries final : public QObject
{
    Q_OBJECT

private slots:
    void suggestions_data()
    {
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QStringList>("identities");
        QTest::addColumn<QStringList>("merges"); // "primary<merged", or "undo" for the latest merge
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected"); // "aId|bId signal"

        const QStringList none;
        const QStringList twoPeople { "ct:a|Anna|1", "ct:b|Bob|1" };
        QTest::newRow("shared e-mail") << twoPeople << QStringList { "ct:b|x@y.z|-", "ct:a|x@y.z|-" } << none << 50
                                       << QStringList { "ct:a|ct:b email" };
        QTest::newRow("shared phone") << twoPeople << QStringList { "ct:a|-|4917012", "ct:b|-|4917012" } << none << 50
                                      << QStringList { "ct:a|ct:b phone" };
        QTest::newRow("e-mail and phone: once, as e-mail")
            << twoPeople << QStringList { "ct:a|x@y.z|4917012", "ct:b|x@y.z|4917012" } << none << 50
            << QStringList { "ct:a|ct:b email" };
        QTest::newRow("one without conversations")
            << QStringList { "ct:a|Anna|1", "ct:b|Bob|0" } << QStringList { "ct:a|x@y.z|-", "ct:b|x@y.z|-" } << none
            << 50 << none;
        QTest::newRow("e-mails differing in case")
            << twoPeople << QStringList { "ct:a|X@y.z|-", "ct:b|x@y.z|-" } << none << 50 << none;
        QTest::newRow("empty e-mails") << twoPeople << QStringList { "ct:a||-", "ct:b||-" } << none << 50 << none;
        QTest::newRow("same letters of the name") << QStringList { "ct:a|Anna-Lena Berg|1", "ct:b|anna lena berg 2|2" }
                                                  << none << none << 50 << QStringList { "ct:a|ct:b name" };
        QTest::newRow("names in another script") << QStringList { "ct:a|Иван Петров|1", "ct:b|иван-петров|1" } << none
                                                 << none << 50 << QStringList { "ct:a|ct:b name" };
        QTest::newRow("a single letter") << QStringList { "ct:a|A|1", "ct:b|a.|1" } << none << none << 50 << none;
        QTest::newRow("digits only") << QStringList { "ct:a|12345|1", "ct:b|12345|1" } << none << none << 50 << none;
        QTest::newRow("placeholder names") << QStringList {
            "ct:a|WhatsApp User 1234|1", "ct:b|whatsapp user 1234|1", "ct:c||1",        "ct:d||1",
            "ct:e|Group Alpha|1",        "ct:f|group alpha|1",        "ct:g|Unknown|1", "ct:h|+49 170 12|1",
            "ct:i|+49 170 12|1"
        } << none << none << 50 << none;
        QTest::newRow("name and e-mail: once, as e-mail")
            << QStringList { "ct:a|Anna Berg|1", "ct:b|anna berg|1" } << QStringList { "ct:a|x@y.z|-", "ct:b|x@y.z|-" }
            << none << 50 << QStringList { "ct:a|ct:b email" };
        const QStringList mixed { "ct:a|Anna|1", "ct:b|Bob|1", "ct:c|Cleo Park|1", "ct:d|cleo park|1" };
        const QStringList mixedIdentities { "ct:a|x@y.z|-", "ct:b|x@y.z|-", "ct:c|-|49", "ct:a|-|49" };
        QTest::newRow("passes in order") << mixed << mixedIdentities << none << 50
                                         << QStringList { "ct:a|ct:b email", "ct:a|ct:c phone", "ct:c|ct:d name" };
        QTest::newRow("limit after all passes")
            << mixed << mixedIdentities << none << 2 << QStringList { "ct:a|ct:b email", "ct:a|ct:c phone" };
        QTest::newRow("limit 0") << mixed << mixedIdentities << none << 0 << none;
        QTest::newRow("already one person")
            << twoPeople << QStringList { "ct:a|x@y.z|-", "ct:b|x@y.z|-" } << QStringList { "ct:a<ct:b" } << 50 << none;
        QTest::newRow("suggested again after the undo")
            << twoPeople << QStringList { "ct:a|x@y.z|-", "ct:b|x@y.z|-" } << QStringList { "ct:a<ct:b", "undo" } << 50
            << QStringList { "ct:a|ct:b email" };
        // The merged contact stands for its primary: the pair is formed with the end of its chain.
        QTest::newRow("merged contact resolves to its primary")
            << QStringList { "ct:a|Anna|1", "ct:b|Bob|1", "ct:z|Zed|1" }
            << QStringList { "ct:b|x@y.z|-", "ct:z|x@y.z|-" } << QStringList { "ct:a<ct:b" } << 50
            << QStringList { "ct:a|ct:z email" };
        QStringList contacts;
        QStringList merges = chain(10, &contacts);
        QTest::newRow("chain of ten links")
            << (contacts + QStringList { "ct:x|Xena|1" }) << QStringList { "ct:c10|x@y.z|-", "ct:x|x@y.z|-" } << merges
            << 50 << QStringList { "ct:c00|ct:x email" };
        contacts.clear();
        merges = chain(11, &contacts);
        // Resolution stops after ten links, at a contact whose conversations have all moved on.
        QTest::newRow("chain of eleven links")
            << (contacts + QStringList { "ct:x|Xena|1" }) << QStringList { "ct:c11|x@y.z|-", "ct:x|x@y.z|-" } << merges
            << 50 << none;
    }

    void suggestions()
    {
        QFETCH(QStringList, contacts);
        QFETCH(QStringList, identities);
        QFETCH(QStringList, merges);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);

        TempDatabase t;
        LocalDB& db = t.db();
        seed(t, contacts, identities);
        QString latest;
        for (const QString& merge : merges) {
            if (merge == QLatin1String("undo")) {
                QVERIFY(MergeQueries(db).unmergeContacts(latest).ok());
                continue;
            }
            const QStringList pair = merge.split(QLatin1Char('<'));
            const Result<QString> id = MergeQueries(db).mergeContacts(pair.at(0), pair.at(1), QStringLiteral("email"));
            QVERIFY2(id.ok(), qPrintable(merge));
            latest = *id;
        }

        QStringList found;
        for (const MergeCandidate& candidate : MergeQueries(db).suggestedMerges(limit)) {
            QVERIFY(candidate.aId < candidate.bId);
            QCOMPARE(candidate.id(), candidate.aId + QStringLiteral("|") + candidate.bId);
            found << candidate.id() + QLatin1Char(' ') + candidate.signal;
        }
        QCOMPARE(found, expected);

        // Each contact's own suggestions are the pairs of the whole list that hold its effective contact.
        const QList<MergeCandidate> all = MergeQueries(db).suggestedMerges(1000);
        for (const QString& contact : contacts) {
            const QString id = contact.section(QLatin1Char('|'), 0, 0);
            const QString effective = ContactQueries(db).effectiveContactId(id);
            QList<MergeCandidate> own;
            for (const MergeCandidate& candidate : all) {
                if (candidate.aId == effective || candidate.bId == effective)
                    own << candidate;
            }
            QCOMPARE(MergeQueries(db).suggestedMergesFor(id, 1000), own);
            QCOMPARE(MergeQueries(db).suggestedMergesFor(id, limit), own.mid(0, limit));
        }
    }

    // A few hundred contacts of one name: the whole list and a contact's own list stop at their limit.
    void sameNameStopsAtTheLimit()
    {
        TempDatabase t;
        QStringList contacts;
        for (int i = 0; i < 300; ++i)
            contacts << QStringLiteral("ct:m%1|LinkedIn Member|%2").arg(i, 3, 10, QLatin1Char('0')).arg(i % 3 ? 1 : 0);
        seed(t, contacts, {});
        LocalDB& db = t.db();

        const QList<MergeCandidate> all = MergeQueries(db).suggestedMerges(50);
        QCOMPARE(all.size(), 50);
        QSet<QString> pairs;
        for (const MergeCandidate& candidate : all) {
            QCOMPARE(candidate.signal, QStringLiteral("name"));
            QCOMPARE(candidate.aName, QStringLiteral("LinkedIn Member"));
            pairs.insert(candidate.id());
        }
        QCOMPARE(pairs.size(), 50);

        const QList<MergeCandidate> own = MergeQueries(db).suggestedMergesFor(QStringLiteral("ct:m001"), 50);
        QCOMPARE(own.size(), 50);
        QSet<QString> others;
        for (const MergeCandidate& candidate : own) {
            QVERIFY(candidate.aId == QLatin1String("ct:m001") || candidate.bId == QLatin1String("ct:m001"));
            const QString other = candidate.aId == QLatin1String("ct:m001") ? candidate.bId : candidate.aId;
            // Contacts without conversations are never suggested.
            QVERIFY2(other.mid(4).toInt() % 3 != 0, qPrintable(other));
            others.insert(other);
        }
        QCOMPARE(others.size(), 50);
        QVERIFY(MergeQueries(db).suggestedMergesFor(QStringLiteral("ct:m000"), 50).isEmpty());
    }

    // Contacts stored before the name keys existed are found by name from the first start on.
    void contactsOfAnOlderFileAreFoundByName()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        t.engineExec(QStringLiteral(
            "CREATE TABLE contact(id TEXT PRIMARY KEY, workspace_id TEXT DEFAULT 'local', display_name TEXT, "
            "updated_at INTEGER, deleted_at INTEGER);"
            "INSERT INTO contact(id, display_name) VALUES('ct:a', 'Ann Lee'), ('ct:b', 'ann lee'), ('ct:c', 'Bo');"
            "CREATE TABLE unified_conversation(id TEXT PRIMARY KEY, workspace_id TEXT DEFAULT 'local', contact_id "
            "TEXT, deleted_at INTEGER);"
            "INSERT INTO unified_conversation(id, contact_id) VALUES('cv:a', 'ct:a'), ('cv:b', 'ct:b'), "
            "('cv:c', 'ct:c');"));
        t.reopen();
        QCOMPARE(MergeQueries(t.db()).suggestedMergesFor(QStringLiteral("ct:a"), 50),
                 (QList<MergeCandidate> { { "ct:a", "Ann Lee", "ct:b", "ann lee", "name" } }));
    }

    // The name keys follow whoever writes the contacts: an engine's new contacts, renames and deletes, and the ids
    // a workspace switch renames.
    void nameSuggestionsFollowEveryWriter()
    {
        TempDatabase t;
        seed(t, { "web:contact:1|Ann Lee|1", "ct:b|ann-lee|1", "ct:c|Cara Moss|1" }, {});
        LocalDB& db = t.db();
        const auto names = [&](const QString& id) {
            QStringList found;
            for (const MergeCandidate& candidate : MergeQueries(db).suggestedMergesFor(id, 50))
                found << candidate.id() + QLatin1Char(' ') + candidate.signal;
            return found;
        };
        QCOMPARE(names(QStringLiteral("ct:b")), QStringList { "ct:b|web:contact:1 name" });

        t.engineExec(QStringLiteral("UPDATE contact SET display_name='Cara  Moss!' WHERE id='ct:b';"));
        QCOMPARE(names(QStringLiteral("ct:b")), QStringList { "ct:b|ct:c name" });
        QVERIFY(names(QStringLiteral("web:contact:1")).isEmpty());

        t.engineExec(QStringLiteral("INSERT INTO contact(id, workspace_id, display_name) VALUES('ct:d', 'local', "
                                    "'ANN LEE');"
                                    "INSERT INTO unified_conversation(id, workspace_id, contact_id) VALUES('cv:d', "
                                    "'local', 'ct:d');"
                                    "DELETE FROM contact WHERE id='ct:c';"));
        QCOMPARE(names(QStringLiteral("ct:d")), QStringList { "ct:d|web:contact:1 name" });
        QVERIFY(names(QStringLiteral("ct:b")).isEmpty());

        // The switch renames web:contact:1 and moves its conversation with it.
        QCOMPARE(db.selectWorkspace(QStringLiteral("W"), std::nullopt), QStringLiteral("W"));
        QCOMPARE(names(QStringLiteral("ct:d")), QStringList { "ct:d|web:W:contact:1 name" });
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM contact_name_key WHERE contact_id NOT IN (SELECT id "
                                          "FROM contact);")),
                 QStringLiteral("0"));
    }

    void candidatesCarryDisplayNames()
    {
        TempDatabase t;
        seed(t, { "ct:b|Bob|1", "ct:a||1" }, { "ct:a|x@y.z|-", "ct:b|x@y.z|-" });
        const QList<MergeCandidate> candidates = MergeQueries(t.db()).suggestedMerges(50);
        QCOMPARE(candidates.size(), 1);
        QCOMPARE(candidates[0], (MergeCandidate { "ct:a", "Unknown", "ct:b", "Bob", "email" }));
    }

    void mergeMovesLiveConversationsAndUndoMovesThemBack()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        seed(t, { "ct:p|Pia|1", "ct:m|Max|3" }, {});
        t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, contact_id, deleted_at) "
                                    "VALUES('cv:ct:m:old', 'ct:m', 5);"));
        db.setClock([] { return qint64(1700000000000); });

        const Result<QString> mergeId
            = MergeQueries(db).mergeContacts(QStringLiteral("ct:p"), QStringLiteral("ct:m"), QStringLiteral("phone"));
        QVERIFY(mergeId.ok());
        QVERIFY(QRegularExpression(QStringLiteral("^mg:1700000000000:[1-9][0-9]{3}$")).match(*mergeId).hasMatch());
        QCOMPARE(conversationsOf(db, QStringLiteral("ct:p")),
                 (QStringList { "cv:ct:m:0", "cv:ct:m:1", "cv:ct:m:2", "cv:ct:p:0" }));
        QCOMPARE(conversationsOf(db, QStringLiteral("ct:m")), QStringList { "cv:ct:m:old" });
        QCOMPARE(db.scalar(QStringLiteral("SELECT conv_ids_json || ' ' || workspace_id || ' ' || created_at "
                                          "FROM contact_merge;")),
                 QStringLiteral("[\"cv:ct:m:0\",\"cv:ct:m:1\",\"cv:ct:m:2\"] ") + db.activeWorkspaceId()
                     + QStringLiteral(" 1700000000000"));
        QCOMPARE(MergeQueries(db).activeMerges(QStringLiteral("ct:p")),
                 (QList<MergeRecord> { { *mergeId, "ct:p", "ct:m", "phone", 1700000000000 } }));

        // A conversation that ingestion links to either contact meanwhile stays where it is.
        t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, contact_id) VALUES('cv:new', 'ct:m');"));
        QVERIFY(MergeQueries(db).unmergeContacts(*mergeId).ok());
        QCOMPARE(conversationsOf(db, QStringLiteral("ct:p")), QStringList { "cv:ct:p:0" });
        QCOMPARE(conversationsOf(db, QStringLiteral("ct:m")),
                 (QStringList { "cv:ct:m:0", "cv:ct:m:1", "cv:ct:m:2", "cv:ct:m:old", "cv:new" }));
        QCOMPARE(db.scalar(QStringLiteral("SELECT undone_at FROM contact_merge;")), QStringLiteral("1700000000000"));
        QVERIFY(MergeQueries(db).activeMerges(QStringLiteral("ct:p")).isEmpty());

        // An undone merge, or an unknown id, changes nothing.
        t.engineExec(QStringLiteral("UPDATE unified_conversation SET contact_id='ct:p' WHERE id='cv:ct:m:0';"));
        QVERIFY(MergeQueries(db).unmergeContacts(*mergeId).ok());
        QVERIFY(MergeQueries(db).unmergeContacts(QStringLiteral("mg:none")).ok());
        QCOMPARE(conversationsOf(db, QStringLiteral("ct:p")), (QStringList { "cv:ct:m:0", "cv:ct:p:0" }));
    }

    void mergeThatCannotHappenWritesNothing_data()
    {
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<bool>("refuseRecord"); // the merge row cannot be written
        QTest::newRow("into itself") << "ct:p"
                                     << "ct:p" << false;
        QTest::newRow("no live conversation") << "ct:p"
                                              << "ct:gone" << false;
        QTest::newRow("unknown contact") << "ct:p"
                                         << "ct:none" << false;
        QTest::newRow("record refused") << "ct:p"
                                        << "ct:m" << true;
    }

    void mergeThatCannotHappenWritesNothing()
    {
        QFETCH(QString, primary);
        QFETCH(QString, merged);
        QFETCH(bool, refuseRecord);

        TempDatabase t;
        LocalDB& db = t.db();
        seed(t, { "ct:p|Pia|1", "ct:m|Max|2", "ct:gone|Gone|0" }, {});
        t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, contact_id, deleted_at) "
                                    "VALUES('cv:gone', 'ct:gone', 5);"));
        if (refuseRecord) {
            t.engineExec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON contact_merge "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*refused.*"));
        }
        QVERIFY(!MergeQueries(db).mergeContacts(primary, merged, QStringLiteral("name")).ok());
        QCOMPARE(conversationsOf(db, QStringLiteral("ct:m")), (QStringList { "cv:ct:m:0", "cv:ct:m:1" }));
        QCOMPARE(conversationsOf(db, QStringLiteral("ct:p")), QStringList { "cv:ct:p:0" });
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM contact_merge;")), QStringLiteral("0"));
        // Nothing was left open: the engine writes at once.
        QVERIFY(t.engineExec(QStringLiteral("UPDATE contact SET updated_at=1;")));
    }

    void undoOfAnUnreadableRecordChangesNothing_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not json") << "not json";
        QTest::newRow("an object") << "{\"ids\":[]}";
        QTest::newRow("numbers") << "[1,2]";
        QTest::newRow("a number among the ids") << "[\"cv:ct:m:0\",2]";
    }

    void undoOfAnUnreadableRecordChangesNothing()
    {
        QFETCH(QString, json);
        TempDatabase t;
        LocalDB& db = t.db();
        seed(t, { "ct:p|Pia|1", "ct:m|Max|1" }, {});
        const Result<QString> mergeId
            = MergeQueries(db).mergeContacts(QStringLiteral("ct:p"), QStringLiteral("ct:m"), QStringLiteral("name"));
        QVERIFY(mergeId.ok());
        QVERIFY(db.run(QStringLiteral("UPDATE contact_merge SET conv_ids_json=?;"), { json }));
        QVERIFY(!MergeQueries(db).unmergeContacts(*mergeId).ok());
        QCOMPARE(conversationsOf(db, QStringLiteral("ct:p")), (QStringList { "cv:ct:m:0", "cv:ct:p:0" }));
        QCOMPARE(MergeQueries(db).activeMerges(QStringLiteral("ct:p")).size(), 1);
    }
};

PAVONET_TEST_CLASS(TestMergeQueries)
#include "TestMergeQueries.moc"
