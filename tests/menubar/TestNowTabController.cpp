#include "menubar/NowTabController.h"

#include "TestRegistry.h"

#include "db/KeptWrites.h"
#include "engines/EngineFixture.h"
#include "menubar/MenuBarPanelState.h"

#include <QTimer>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

// A draft assistant that answers on the next turn of the event loop, with a draft or with the error set.
struct ScriptedDrafts
{
    std::optional<QString> name = u"Codex CLI"_s;
    std::optional<QString> error;
    QList<JexDraftCRMContext> contexts;
    QList<int> messageCounts;

    MenuBarAssistant hooks()
    {
        MenuBarAssistant assistant;
        assistant.availableName = [this] { return name; };
        assistant.draftReply = [this](const JexDraftCRMContext& context, const QList<UnifiedMsgRow>& messages,
                                      const QString&, QObject* receiver, MenuBarAssistant::DraftDone done) {
            contexts << context;
            messageCounts << int(messages.size());
            QTimer::singleShot(0, receiver, [this, done] {
                if (error) {
                    done(Failure { *error });
                    return;
                }
                JexDraftResult result;
                result.draft = u"Thanks Ann, Tuesday works."_s;
                done(result);
            });
            return AssistantCall();
        };
        return assistant;
    }
};

struct GlanceFixture
{
    EngineFixture f;
    MenuBarPanelState state;
    ScriptedDrafts drafts;
    NowTabController controller { &f.database.db(), &f.dispatcher, nullptr, state, drafts.hooks() };

    GlanceFixture()
    {
        state.setNow(QDateTime::currentDateTime());
        // Ann has a newer WhatsApp conversation and an older e-mail one; Bo's only messages have no text.
        f.database.engineExec(
            u"INSERT INTO contact(id, workspace_id, display_name, updated_at) VALUES "
            "('ct:ann', 'local', 'Ann', 1), ('ct:bo', 'local', 'Bo', 1);"
            "INSERT INTO unified_conversation(id, workspace_id, contact_id, channel, account_id, title, external_id, "
            "unread, last_ts, muted) VALUES "
            "('conv-wa', 'local', 'ct:ann', 'WHATSAPP', 'acct', 'Ann', 'wa-1', 2, 50, 0),"
            "('conv-mail', 'local', 'ct:ann', 'EMAIL', 'acct', 'Ann mail', 'mail-1', 0, 40, 0),"
            "('conv-bo', 'local', 'ct:bo', 'SLACK', 'acct', 'Bo', 'sl-1', 0, 30, 0),"
            "('conv-group', 'local', NULL, 'TELEGRAM', 'acct', 'Group', 'tg-1', 0, 20, 0);"
            "INSERT INTO unified_message(id, conversation_id, body, ts) VALUES "
            "('m1', 'conv-wa', 'See you Tuesday?', 10), ('m2', 'conv-mail', 'Quote attached', 5),"
            "('m3', 'conv-bo', '  \n ', 6), ('m4', 'conv-bo', '', 7);"_s);
    }

    InboxGlanceRow row(const QString& id)
    {
        for (const InboxGlanceRow& row : controller.glanceRows()) {
            if (row.id == id)
                return row;
        }
        return {};
    }

    bool load()
    {
        controller.refresh();
        return QTest::qWaitFor([this] { return controller.glanceRows().size() == 3; }, 5000);
    }

    bool settle()
    {
        return QTest::qWaitFor([this] { return !controller.draftingGlanceId(); }, 5000);
    }

    int draftsFor(const QString& conversation)
    {
        return f.database
            .engineScalar(u"SELECT COUNT(*) FROM outbound_draft WHERE conversation_id='%1' AND status='pending' AND "
                          "source='ai-menubar'"_s.arg(conversation))
            .value_or(u"-1"_s)
            .toInt();
    }
};
} // namespace

class TestNowTabController final : public QObject
{
    Q_OBJECT

private slots:
    void refreshReadsTheGlanceRowsOffTheGuiThreadOnce()
    {
        GlanceFixture t;
        QSignalSpy changed(&t.controller, &NowTabController::glanceChanged);
        t.controller.refresh();
        t.controller.refresh();
        QVERIFY(t.load());
        QCOMPARE(t.controller.glanceRows().first().id, u"conv-wa"_s);
        QCOMPARE(changed.size(), 1);
        // An unchanged list does not announce itself again.
        t.controller.refresh();
        QTest::qWait(100);
        QCOMPARE(changed.size(), 1);
    }

    void replyIsQueuedToTheGlanceRowsOwnConversationOnlyOnce()
    {
        GlanceFixture t;
        QVERIFY(t.load());
        const InboxGlanceRow mail = t.row(u"conv-mail"_s);
        QCOMPARE(mail.contactId, u"ct:ann"_s);
        t.controller.aiDraftReply(mail);
        QCOMPARE(t.controller.draftingGlanceId(), std::optional(u"conv-mail"_s));
        t.controller.aiDraftReply(mail);
        t.controller.aiDraftReply(t.row(u"conv-wa"_s));
        QVERIFY(t.settle());

        QCOMPARE(t.drafts.contexts.size(), 1);
        QCOMPARE(t.drafts.contexts.first().platforms, QStringList { u"EMAIL"_s });
        // The whole thread of the contact, both conversations.
        QCOMPARE(t.drafts.messageCounts.first(), 2);
        QCOMPARE(t.draftsFor(u"conv-mail"_s), 1);
        QCOMPARE(t.draftsFor(u"conv-wa"_s), 0);
        QCOMPARE(t.f.database.engineScalar(u"SELECT body FROM outbound_draft"_s),
                 std::optional(u"Thanks Ann, Tuesday works."_s));
        QCOMPARE(t.state.tab(), MenuTab::Approvals);
        QVERIFY(!t.controller.glanceNotice());
        QTRY_COMPARE(t.f.dispatcher.pendingDrafts().size(), 1);
    }

    void guardsStopBeforeTheAssistantWithTheirNotice()
    {
        GlanceFixture t;
        QVERIFY(t.load());
        t.controller.aiDraftReply(t.row(u"conv-group"_s));
        QCOMPARE(t.controller.glanceNotice(),
                 std::optional(u"No CRM contact linked to this thread yet \u2014 open it and link first."_s));

        t.drafts.name.reset();
        t.controller.aiDraftReply(t.row(u"conv-wa"_s));
        QVERIFY(t.controller.glanceNotice()->contains(u"Codex CLI unavailable"_s));
        QVERIFY(!t.controller.draftingGlanceId());

        t.drafts.name = u"Codex CLI"_s;
        InboxGlanceRow bo = t.row(u"conv-wa"_s);
        bo.id = u"conv-bo"_s;
        bo.contactId = u"ct:bo"_s;
        t.controller.aiDraftReply(bo);
        QVERIFY(t.settle());
        QCOMPARE(t.controller.glanceNotice(), std::optional(u"No text messages in this thread to reply to."_s));
        QVERIFY(t.drafts.contexts.isEmpty());
        QCOMPARE(t.state.tab(), MenuTab::Now);
    }

    void failuresLeaveTheTabAndQueueNothing()
    {
        GlanceFixture t;
        QVERIFY(t.load());
        t.drafts.error = u"The assistant could not write a draft."_s;
        t.controller.aiDraftReply(t.row(u"conv-wa"_s));
        QVERIFY(t.settle());
        QCOMPARE(t.controller.glanceNotice(), t.drafts.error);

        t.drafts.error.reset();
        const InboxGlanceRow wa = t.row(u"conv-wa"_s);
        t.f.database.engineExec(u"UPDATE unified_conversation SET deleted_at=1 WHERE id='conv-wa'"_s);
        t.controller.aiDraftReply(wa);
        QVERIFY(t.settle());
        QCOMPARE(t.controller.glanceNotice(), std::optional(u"Couldn't queue the draft for this conversation."_s));
        QCOMPARE(t.f.database.engineScalar(u"SELECT COUNT(*) FROM outbound_draft"_s), std::optional(u"0"_s));
        QCOMPARE(t.state.tab(), MenuTab::Now);
    }

    // The draft comes back while another program writes: it is kept, the row stays drafting, and it is queued once
    // the lock is free.
    void aDraftUnderAHeldLockIsQueuedWhenFree()
    {
        GlanceFixture t;
        QVERIFY(t.load());
        t.f.database.db().setBusyTimeout(100);
        QVERIFY(t.f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        t.controller.aiDraftReply(t.row(u"conv-wa"_s));
        QTRY_COMPARE(t.f.database.db().kept().pendingCount(), 1);
        QCOMPARE(t.controller.draftingGlanceId(), std::optional(u"conv-wa"_s));
        QVERIFY(t.f.database.engineExec(u"COMMIT;"_s));
        QVERIFY(t.settle());
        QCOMPARE(t.controller.glanceNotice(), std::nullopt);
        QCOMPARE(t.draftsFor(u"conv-wa"_s), 1);
        QCOMPARE(t.state.tab(), MenuTab::Approvals);
    }

    void digestAndSyncRowsAreReadWithTheGlance()
    {
        GlanceFixture t;
        t.f.database.engineExec(u"INSERT INTO sync_health(source, status, last_error, updated_at) VALUES "
                                "('web_pull', 'ok', 'HTTP 401 from server', 1), ('inbox', 'error', 'HTTP 403', 1);"_s);
        QVERIFY(t.load());
        QCOMPARE(t.controller.syncRows().size(), 2);
        QVERIFY(t.controller.sessionExpired());
        t.f.database.engineExec(u"UPDATE sync_health SET last_error='Session Expired' WHERE source='web_pull'"_s);
        t.controller.refresh();
        QTRY_VERIFY(t.controller.syncRows().first().lastError == u"Session Expired"_s
                    || t.controller.syncRows().last().lastError == u"Session Expired"_s);
        QVERIFY(t.controller.sessionExpired());
        t.f.database.engineExec(u"UPDATE sync_health SET last_error='HTTP 403'"_s);
        t.controller.refresh();
        QTRY_VERIFY(!t.controller.sessionExpired());
    }
};

PAVONET_TEST_CLASS(TestNowTabController)
#include "TestNowTabController.moc"
