#include "TestRegistry.h"

#include "db/ControlChatQueries.h"
#include "db/ControlChatRows.h"
#include "doubles/TempDatabase.h"

#include <QSettings>
#include <QtTest>

class TestControlChatQueries final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void controlChatsNewestFirstUnderTheirNames()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "INSERT INTO contact(id, workspace_id, display_name) VALUES('ct:ann', 'local', 'Ann Lee'), "
            "('ct:blank', 'local', '');"
            "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, last_ts, "
            "contact_id, deleted_at) VALUES"
            "('c1', 'local', 'WHATSAPP', 'a', '4915112345678@s.whatsapp.net', 'Stored title', 60, 'ct:ann', NULL),"
            "('c2', 'local', 'TELEGRAM', 'a', 'tg1', 'Team room', 50, 'ct:blank', NULL),"
            "('c3', 'local', 'WHATSAPP', 'a', '120363012345678901@g.us', '', 40, NULL, NULL),"
            "('c4', 'local', 'WHATSAPP', 'a', '4915199999999@s.whatsapp.net', NULL, 30, 'ct:missing', NULL),"
            "('c5', 'local', 'WHATSAPP', 'a', 'x@s.whatsapp.net', 'Deleted', 90, NULL, 5),"
            "('c6', 'other', 'WHATSAPP', 'a', 'y@s.whatsapp.net', 'Other workspace', 95, NULL, NULL),"
            "('c7', 'local', 'SMS', 'a', NULL, NULL, 0, NULL, NULL);"));

        const QList<ApprovalControlChatRow> chats = ControlChatQueries(t.db()).fetchApprovalControlChats(500);
        const QList<ApprovalControlChatRow> expected = {
            { "c1", "WHATSAPP", "Ann Lee", 60 },
            { "c2", "TELEGRAM", "Team room", 50 },
            { "c3", "WHATSAPP", QString::fromUtf8("Group chat \u00B7\u00B78901"), 40 },
            { "c4", "WHATSAPP", "+4915199999999", 30 },
            // With neither title nor chat id it is shown by its own id.
            { "c7", "SMS", "c7", 0 },
        };
        QCOMPARE(chats, expected);
        QCOMPARE(ControlChatQueries(t.db()).fetchApprovalControlChats(2), expected.mid(0, 2));
    }

    // A test of the shown name looks through every chat in the list's order, past any limit a plain list stops at; a
    // chat is read by id only from the active workspace and while it is not deleted.
    void chatsAreFoundByTheirShownNameAndReadById()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
            "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, last_ts) "
            "SELECT 'c' || i, 'local', 'WHATSAPP', 'a', 'x' || i, 'Chat ' || i, i FROM n;"
            "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, last_ts, "
            "deleted_at) VALUES('gone', 'local', 'SMS', 'a', 'g', 'Gone', 1, 5), "
            "('other', 'ws2', 'SMS', 'a', 'o', 'Other', 1, NULL);"));
        ControlChatQueries queries(t.db());
        const auto endsIn1 = [](const ApprovalControlChatRow& chat) { return chat.displayName.endsWith(u'1'); };
        QStringList found;
        for (const ApprovalControlChatRow& chat : queries.fetchApprovalControlChats(2, endsIn1))
            found << chat.id;
        QCOMPARE(found, (QStringList { QStringLiteral("c21"), QStringLiteral("c11") }));
        QCOMPARE(queries.fetchApprovalControlChats(10, endsIn1).size(), 3);
        QCOMPARE(queries.fetchApprovalControlChat(QStringLiteral("c3")),
                 std::optional(ApprovalControlChatRow { "c3", "WHATSAPP", "Chat 3", 3 }));
        for (const char* id : { "gone", "other", "", "missing" })
            QCOMPARE(queries.fetchApprovalControlChat(QString::fromLatin1(id)), std::nullopt);
    }

    void controlChatChoiceIsStoredForTheEngines()
    {
        TempDatabase t;
        t.db().setClock([] { return qint64(1700000000000); });
        const QString read = QStringLiteral("SELECT COALESCE(value,'') || '|' || updated_at FROM engine_settings "
                                            "WHERE key='approvals.control_chat_id' LIMIT 1;");
        QVERIFY(ControlChatQueries(t.db()).setApprovalsControlChatId(QStringLiteral("  wa:acme:123@g.us \n")).ok());
        QCOMPARE(t.engineScalar(read), QStringLiteral("wa:acme:123@g.us|2023-11-14T22:13:20Z"));

        t.db().setClock([] { return qint64(1700000001000); });
        QVERIFY(ControlChatQueries(t.db()).setApprovalsControlChatId(QString()).ok());
        QCOMPARE(t.engineScalar(read), QStringLiteral("|2023-11-14T22:13:21Z"));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM engine_settings;")), QStringLiteral("1"));

        t.engineExec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON engine_settings BEGIN SELECT "
                                    "RAISE(ABORT, 'refused'); END;"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("LocalDB.run step failed .*refused.*")));
        QVERIFY(!ControlChatQueries(t.db()).setApprovalsControlChatId(QStringLiteral("wa:acme:1")).ok());
    }
};

PAVONET_TEST_CLASS(TestControlChatQueries)
#include "TestControlChatQueries.moc"
