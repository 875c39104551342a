#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "engines/DraftDispatcher.h"

#include "EngineFixture.h"
#include "TestRegistry.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

const QString chat = u"chat-1"_s;

// A draft queued for the account's chat and approved by the user; its id.
QString approvedDraft(EngineFixture& f, const QString& slug, const QString& channel, const QString& text = u"reply"_s)
{
    LocalDB& db = f.database.db();
    const QString conversationId = ContactQueries(db).ensureConversation(channel, slug, chat, u"Chat"_s).value();
    if (!DraftQueries(db).queueDraft(conversationId, text, u"test"_s).ok())
        return {};
    const QList<PendingDraft> pending = DraftQueries(db).fetchDrafts({ u"pending"_s }, 50);
    const QString id = pending.isEmpty() ? QString() : pending.constLast().id;
    return DraftQueries(db).markDraft(id, u"approved"_s) == true ? id : QString();
}

QString column(EngineFixture& f, const QString& id, const QString& name)
{
    return f.database.engineScalar(u"SELECT COALESCE(%1,'null') FROM outbound_draft WHERE id='%2'"_s.arg(name, id))
        .value_or(u"no row"_s);
}

std::optional<PendingDraft> draftRow(EngineFixture& f, const QString& id)
{
    for (const PendingDraft& draft : DraftQueries(f.database.db()).fetchDrafts({ u"approved"_s, u"sent"_s }, 50)) {
        if (draft.id == id)
            return draft;
    }
    return std::nullopt;
}

bool listed(const EngineFixture& f, const QString& id)
{
    const QList<PendingDraft>& drafts = f.dispatcher.pendingDrafts();
    return std::any_of(drafts.cbegin(), drafts.cend(), [&](const PendingDraft& d) { return d.id == id; });
}
} // namespace

class TestDraftDispatcher final : public QObject
{
    Q_OBJECT

private slots:
    void approvedDraftGoesToTheEngineAndItsAcknowledgementLands_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("chatKey");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("providerMsgId");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("stillListed");

        QTest::newRow("WhatsApp sends") << "WHATSAPP"
                                        << ""
                                        << "send"
                                        << "chatId"
                                        << "sent"
                                        << "FAKE1"
                                        << "null" << false;
        QTest::newRow("Telegram sends") << "TELEGRAM"
                                        << ""
                                        << "send"
                                        << "chatId"
                                        << "sent"
                                        << "FAKE1"
                                        << "null" << false;
        QTest::newRow("LinkedIn prepares a draft") << "LINKEDIN"
                                                   << ""
                                                   << "draft"
                                                   << "threadId"
                                                   << "placed"
                                                   << "FAKE1"
                                                   << "null" << true;
        QTest::newRow("Instagram prepares a draft") << "INSTAGRAM"
                                                    << ""
                                                    << "draft"
                                                    << "threadId"
                                                    << "placed"
                                                    << "FAKE1"
                                                    << "null" << true;
        QTest::newRow("Messenger prepares a draft") << "MESSENGER"
                                                    << ""
                                                    << "draft"
                                                    << "threadId"
                                                    << "placed"
                                                    << "FAKE1"
                                                    << "null" << true;
        QTest::newRow("engine refuses") << "WHATSAPP"
                                        << "ack failed"
                                        << "send"
                                        << "chatId"
                                        << "failed"
                                        << "null"
                                        << "fake engine refused the send" << true;
        QTest::newRow("engine refuses without a reason") << "WHATSAPP"
                                                         << "ack failed-bare"
                                                         << "send"
                                                         << "chatId"
                                                         << "failed"
                                                         << "null"
                                                         << "Send failed" << true;
    }

    void approvedDraftGoesToTheEngineAndItsAcknowledgementLands()
    {
        QFETCH(QString, channel);
        QFETCH(QString, scenario);
        QFETCH(QString, command);
        QFETCH(QString, chatKey);
        EngineFixture f;
        f.fake.setScenario(scenario);
        const Account account = EngineFixture::account(u"acct"_s, channel);
        f.manager.start(account);
        const QString id = approvedDraft(f, account.slug, channel);
        QVERIFY(!id.isEmpty());

        f.dispatcher.refreshDrafts();

        QCOMPARE(column(f, id, u"status"_s), u"sending"_s);
        QTRY_COMPARE(f.fake.commands().size(), 1);
        QCOMPARE(f.fake.commands().constFirst(),
                 QJsonObject({ { "cmd", command }, { chatKey, chat }, { "text", "reply" }, { "draftId", id } }));
        QTRY_VERIFY(column(f, id, u"status"_s) != u"sending"_s);
        QTEST(column(f, id, u"status"_s), "status");
        QTEST(column(f, id, u"provider_msg_id"_s), "providerMsgId");
        QTEST(column(f, id, u"error"_s), "error");
        // The worker commits the acknowledgement before its outcome reaches the list on this thread.
        QFETCH(bool, stillListed);
        QTRY_COMPARE(listed(f, id), stillListed);
    }

    void approvalAfterTheDraftWasSentSendsNothing()
    {
        EngineFixture f;
        const Account account = EngineFixture::account(u"acct"_s);
        f.manager.start(account);
        const QString id = approvedDraft(f, account.slug, u"WHATSAPP"_s);
        const std::optional<PendingDraft> approvedCopy = draftRow(f, id);
        QVERIFY(approvedCopy);
        f.dispatcher.refreshDrafts();
        QTRY_COMPARE(column(f, id, u"status"_s), u"sent"_s);

        // A late Approve, the next passes, and a surface that delivers the copy it still holds.
        QVERIFY(DraftQueries(f.database.db()).markDraft(id, u"approved"_s) == false);
        f.dispatcher.refreshDrafts();
        QVERIFY(!f.dispatcher.deliver(*approvedCopy, account));
        f.dispatcher.refreshDrafts();

        QCOMPARE(column(f, id, u"status"_s), u"sent"_s);
        QCOMPARE(f.fake.commands().size(), 1);
    }

    void unacknowledgedDraftFailsAfter120Seconds()
    {
        EngineFixture f;
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        f.database.db().setClock([&now] { return now; });
        f.fake.setScenario(u"ack none"_s);
        const Account account = EngineFixture::account(u"acct"_s);
        f.manager.start(account);
        const QString id = approvedDraft(f, account.slug, u"WHATSAPP"_s);
        f.dispatcher.refreshDrafts();
        QTRY_COMPARE(f.fake.commands().size(), 1);

        now += 119'000;
        f.dispatcher.refreshDrafts();
        QCOMPARE(column(f, id, u"status"_s), u"sending"_s);

        now += 2'000;
        f.dispatcher.refreshDrafts();
        QCOMPARE(column(f, id, u"status"_s), u"failed"_s);
        QCOMPARE(column(f, id, u"error"_s), u"Engine never acknowledged the send — Retry to requeue."_s);
        QVERIFY(listed(f, id));
        QCOMPARE(f.fake.commands().size(), 1);
    }

    void draftForAStoppedEngineWaitsAndRestartsIt()
    {
        EngineFixture f;
        const Account account = EngineFixture::account(u"acct"_s);
        f.manager.start(account);
        QTRY_COMPARE(f.launchCount(), 1);
        f.manager.stop(account);
        const QString id = approvedDraft(f, account.slug, u"WHATSAPP"_s);

        f.dispatcher.refreshDrafts();

        QCOMPARE(column(f, id, u"status"_s), u"approved"_s);
        QTRY_COMPARE(f.launchCount(), 2);
        QVERIFY(f.manager.isRunning(account));
        f.dispatcher.refreshDrafts();
        QTRY_COMPARE(column(f, id, u"status"_s), u"sent"_s);
        QCOMPARE(f.fake.commands().size(), 1);
    }

    void draftOfAnAccountNotStartedInThisRunWaits()
    {
        EngineFixture f;
        const QString id = approvedDraft(f, u"elsewhere"_s, u"WHATSAPP"_s);

        f.dispatcher.refreshDrafts();

        QCOMPARE(column(f, id, u"status"_s), u"approved"_s);
        QCOMPARE(f.launchCount(), 0);
    }

    void engineThatGaveUpIsNotRelaunchedForADraft()
    {
        EngineFixture f;
        f.fake.setScenario(u"write booting\\n\nexit 1"_s);
        const Account account = EngineFixture::account(u"acct"_s);
        f.manager.start(account);
        for (const qint64 delay : { 2000, 4000, 8000, 16000, 30000 }) {
            QTRY_COMPARE(f.scheduler.pendingDelays(), QList<qint64> { delay });
            f.scheduler.advance(delay);
        }
        QTRY_COMPARE(f.manager.runtime(account.id).status, WAStatus::Error);
        const QString id = approvedDraft(f, account.slug, u"WHATSAPP"_s);

        for (int pass = 0; pass < 3; ++pass)
            f.dispatcher.refreshDrafts();

        QCOMPARE(column(f, id, u"status"_s), u"approved"_s);
        QCOMPARE(f.launchCount(), 6);
        QCOMPARE(f.manager.runtime(account.id).lastLog,
                 u"Engine kept crashing — auto-restart gave up after 5 tries."_s);

        // Started again by the user, the engine takes the waiting draft.
        f.fake.setScenario(QString());
        f.manager.start(account);
        f.dispatcher.refreshDrafts();
        QTRY_COMPARE(column(f, id, u"status"_s), u"sent"_s);
    }

    void unchangedPassesPublishTheListOnce()
    {
        EngineFixture f;
        LocalDB& db = f.database.db();
        QVERIFY(
            DraftQueries(db)
                .queueDraft(ContactQueries(db).ensureConversation(u"WHATSAPP"_s, u"acct"_s, chat, u"Chat"_s).value(),
                            u"hi"_s, u"test"_s)
                .ok());
        QSignalSpy changed(&f.dispatcher, &DraftDispatcher::pendingDraftsChanged);

        f.dispatcher.startDraftWatch();
        f.dispatcher.refreshDrafts();
        f.dispatcher.startDraftWatch();

        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.dispatcher.pendingDrafts().size(), 1);
        QCOMPARE(f.dispatcher.pendingDrafts().constFirst().status, u"pending"_s);
    }
};

PAVONET_TEST_CLASS(TestDraftDispatcher)
#include "TestDraftDispatcher.moc"
