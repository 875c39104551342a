#include "TestRegistry.h"

#include "base/AppNotifications.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "work/lens/WorkLensController.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace TestWorkLensControllerFile {
namespace {
using namespace Qt::StringLiterals;

struct Fixture
{
    TempDatabase t;
    ManualScheduler scheduler;
    std::unique_ptr<WorkLensController> lens;

    WorkLensController& open(WorkLens which)
    {
        lens = std::make_unique<WorkLensController>(which, t.db(), t.path(), nullptr, nullptr, scheduler);
        [this] { QTRY_VERIFY_WITH_TIMEOUT(lens->loaded(), TestWait::timeoutMs); }();
        return *lens;
    }
    void addContext(const QString& module, const QString& id, const QString& title)
    {
        t.engineExec(
            u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
            "VALUES('%1', '%2', 'client', '%1', '%3', 'active', '2024-01-01T00:00:00Z');"_s.arg(id, module, title));
    }
    void addItem(const QString& module, const QString& id, const QString& contextId, const QString& title,
                 const QString& status)
    {
        t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, source, "
                     "updated_at) VALUES('%1', %2, '%3', 'task', '%4', '%5', 'normal', 'invoice-bot', "
                     "'2024-01-01T00:00:00Z');"_s.arg(id, contextId.isEmpty() ? u"NULL"_s : u"'"_s + contextId + u"'"_s,
                                                      module, title, status));
    }
};

QStringList titlesOf(const WorkLensController& lens)
{
    QStringList titles;
    for (const QString& key : lens.groupedWorkKeys())
        titles << lens.titleForContext(key);
    return titles;
}
} // namespace

class TestWorkLensController final : public QObject
{
    Q_OBJECT

private slots:
private slots:
    void aBurstOfInboxChangesReadsOnce()
    {
        Fixture f;
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        EngineManager engine(f.t.db(), keychain, f.scheduler);
        f.lens
            = std::make_unique<WorkLensController>(WorkLens::Cx, f.t.db(), f.t.path(), &engine, nullptr, f.scheduler);
        QTRY_VERIFY(f.lens->loaded());
        QSignalSpy changed(f.lens.get(), &WorkLensController::changed);
        // An engine ingesting a backlog: a thousand changes in one turn of the event loop give one read.
        for (int revision = 1; revision <= 1000; ++revision)
            emit engine.inboxRevisionChanged(revision);
        QTRY_COMPARE(changed.count(), 1);
        QTest::qWait(200);
        QCOMPARE(changed.count(), 1);
    }

    void workIsGroupedByContextTitleWithUnassignedLast()
    {
        Fixture f;
        f.addContext(u"cx"_s, u"ctx:b"_s, u"Beta"_s);
        f.addContext(u"cx"_s, u"ctx:a"_s, u"Alpha"_s);
        f.addContext(u"cx"_s, u"ctx:z"_s, u"zeta"_s);
        f.addContext(u"cx"_s, u"ctx:u"_s, u"Zulu"_s);
        f.addItem(u"cx"_s, u"1"_s, u"ctx:b"_s, u"One"_s, u"open"_s);
        f.addItem(u"cx"_s, u"2"_s, u"ctx:a"_s, u"Two"_s, u"in_progress"_s);
        f.addItem(u"cx"_s, u"3"_s, u"ctx:missing"_s, u"Three"_s, u"open"_s);
        f.addItem(u"cx"_s, u"4"_s, {}, u"Four"_s, u"open"_s);
        f.addItem(u"cx"_s, u"5"_s, u"ctx:z"_s, u"Five"_s, u"open"_s);
        f.addItem(u"cx"_s, u"6"_s, u"ctx:u"_s, u"Six"_s, u"open"_s);
        f.addItem(u"cx"_s, u"7"_s, {}, u"Done one"_s, u"Done"_s);
        f.addItem(u"cx"_s, u"8"_s, {}, u"Dropped"_s, u"CANCELED"_s);
        f.addItem(u"cx"_s, u"9"_s, {}, u"Spaced"_s, u" done"_s);
        f.addItem(u"gtm"_s, u"10"_s, {}, u"Other lens"_s, u"open"_s);
        // A client stored without a title is headed, and named in the figures, by its slug.
        QVERIFY(f.t.engineExec(u"INSERT INTO work_context(id, module, slug, title, updated_at) "
                               "VALUES('ctx:blank', 'cx', 'blank-slug', NULL, '2025-01-01T00:00:00Z');"_s));
        f.addItem(u"cx"_s, u"11"_s, u"ctx:blank"_s, u"Eleven"_s, u"open"_s);
        WorkLensController& lens = f.open(WorkLens::Cx);
        QCOMPARE(titlesOf(lens),
                 (QStringList { u"Alpha"_s, u"Beta"_s, u"Zulu"_s, u"blank-slug"_s, u"ctx:missing"_s, u"zeta"_s,
                                u"Unassigned"_s }));
        QCOMPARE(lens.groupItems(u"unassigned"_s).size(), 2);
        QCOMPARE(lens.metrics().first().value, u"8"_s);
        QCOMPARE(lens.metrics().at(2).label, u"blank-slug"_s);
    }

    // The lists stop at their limits (300 items, 200 clients); the figures count every row of the file. A search
    // looks through the loaded items only and says so past the limit.
    void figuresCountEveryRowPastTheListLimits()
    {
        Fixture f;
        const int items = WorkLensController::itemLimit + 1;
        const int contexts = WorkLensController::contextLimit + 1;
        QVERIFY(f.t.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) "
            "SELECT 'i' || i, 'cx', 'task', 'Item ' || i, 'open', 'normal', '2024-01-01T00:00:00Z' FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
            "INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
            "SELECT 'ctx:' || i, 'cx', 'client', 'c' || i, 'Client ' || i, 'active', '2024-01-01T00:00:00Z' FROM n;"_s
                .arg(items)
                .arg(contexts)));
        f.addItem(u"cx"_s, u"closed"_s, {}, u"Shipped"_s, u"done"_s);
        WorkLensController& lens = f.open(WorkLens::Cx);
        QCOMPARE(lens.workItems().size(), WorkLensController::itemLimit);
        const QList<WorkLensMetric> metrics = lens.metrics();
        QCOMPARE(metrics.at(0).label, u"Open Delivery"_s);
        QCOMPARE(metrics.at(0).value, QString::number(items));
        QCOMPARE(metrics.at(1).label, u"Clients"_s);
        QCOMPARE(metrics.at(1).value, QString::number(contexts));
        // So do the groups' counts.
        QCOMPARE(lens.groupedWorkKeys(), QStringList { u"unassigned"_s });
        QCOMPARE(lens.groupCount(u"unassigned"_s), QString::number(items));
        // A search counts every match, where it counted those among the loaded items as "300+".
        lens.setSearch(u"Item 7"_s);
        QTRY_COMPARE(lens.metrics().at(0).value, u"11"_s);
        QCOMPARE(lens.groupCount(u"unassigned"_s), u"11"_s);
        lens.setSearch(u"item"_s);
        QTRY_COMPARE(lens.metrics().at(0).value, QString::number(items));
        QCOMPARE(lens.groupCount(u"unassigned"_s), QString::number(items));
    }

    // Items closed at a higher priority than the open ones fill no part of the list: it holds what its figure counts.
    void openItemsAreListedBehindManyClosedOnes()
    {
        Fixture f;
        QVERIFY(f.t.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) "
            "SELECT 'done' || i, 'cx', 'task', 'Done ' || i, 'done', 'high', '2025-01-01T00:00:00Z' FROM n;"_s.arg(
                WorkLensController::itemLimit)));
        for (int i = 0; i < 5; ++i)
            f.addItem(u"cx"_s, u"open%1"_s.arg(i), {}, u"Open %1"_s.arg(i), u"open"_s);
        WorkLensController& lens = f.open(WorkLens::Cx);
        QCOMPARE(lens.workItems().size(), 5);
        QCOMPARE(lens.metrics().first().value, u"5"_s);
        QCOMPARE(lens.groupItems(u"unassigned"_s).size(), 5);
    }

    void conversationsBelongToLensesByChannelAndCampaign_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("messages"); // oldest first
        QTest::addColumn<bool>("cx");
        QTest::addColumn<bool>("gtm");
        QTest::newRow("whatsapp") << u"WHATSAPP"_s << QStringList { u"hi"_s } << true << false;
        QTest::newRow("whatsapp about a campaign")
            << u"WHATSAPP"_s << QStringList { u"Spring CAMPAIGN kickoff"_s } << true << true;
        QTest::newRow("lower-case email") << u"email"_s << QStringList() << true << true;
        QTest::newRow("telegram") << u"TELEGRAM"_s << QStringList() << true << false;
        QTest::newRow("linkedin") << u"LinkedIn"_s << QStringList() << false << true;
        QTest::newRow("slack") << u"SLACK"_s << QStringList() << false << false;
        QTest::newRow("campaign in an older message")
            << u"SLACK"_s << QStringList { u"about the campaign"_s, u"thanks"_s } << false << false;
        QTest::newRow("campaign behind an empty message")
            << u"SLACK"_s << QStringList { u"about the campaign"_s, QString() } << false << true;
    }

    void conversationsBelongToLensesByChannelAndCampaign()
    {
        QFETCH(QString, channel);
        QFETCH(QStringList, messages);
        QFETCH(bool, cx);
        QFETCH(bool, gtm);
        Fixture f;
        QVERIFY(f.t.engineExec(u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, title, "
                               "external_id, unread, last_ts, muted) VALUES('conv', 'local', '%1', 'a', 'Ann', 'x', "
                               "0, 10, 0);"_s.arg(channel)));
        for (qsizetype i = 0; i < messages.size(); ++i)
            QVERIFY(f.t.engineExec(u"INSERT INTO unified_message(id, conversation_id, body, ts) "
                                   "VALUES('m%1', 'conv', '%2', %1);"_s.arg(i)
                                       .arg(messages.at(i))));
        for (const auto& [lens, listed] : { std::pair { WorkLens::Cx, cx }, { WorkLens::Gtm, gtm } }) {
            WorkLensController& controller = f.open(lens);
            QCOMPARE(controller.conversations().size(), listed ? 1 : 0);
        }
    }

    // Newer conversations of other channels, as many as the glance holds: the lens's own behind them are listed.
    void conversationsOfTheLensBehindManyOthersAreListed()
    {
        Fixture f;
        QVERIFY(f.t.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, title, external_id, unread, "
            "last_ts, muted) SELECT 'chat' || i, 'local', 'WHATSAPP', 'a', 'Chat ' || i, 'c' || i, 1, 1000 + i, 0 "
            "FROM n;"
            "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, title, external_id, unread, "
            "last_ts, muted) VALUES ('in1', 'local', 'LINKEDIN', 'a', 'Lead 1', 'l1', 0, 20, 0), "
            "('in2', 'local', 'LINKEDIN', 'a', 'Lead 2', 'l2', 0, 10, 0);"_s.arg(WorkLensController::glanceLimit)));
        WorkLensController& lens = f.open(WorkLens::Gtm);
        QStringList ids;
        for (const InboxGlanceRow& row : lens.conversations())
            ids << row.id;
        QCOMPARE(ids, (QStringList { u"in1"_s, u"in2"_s }));
        QCOMPARE(lens.conversationCount(), u"2"_s);
    }

    // The filter looks through the stored rows, not the ones a read without it listed: an item behind 300 open ones
    // and a conversation behind 100 of the lens's own are found, where the lens showed no work and "0+". It reads the
    // item's fields joined (words may span two), not its source, and the typed text stays while the read runs.
    void filterFindsRowsPastTheListsLimits()
    {
        Fixture f;
        QVERIFY(f.t.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, source, updated_at) "
            "SELECT 'new' || i, 'acme', 'gtm', 'task', 'Call', 'open', 'normal', 'invoice-bot', "
            "'2025-01-01T00:00:00Z' FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
            "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, title, external_id, unread, "
            "last_ts, muted) SELECT 'lead' || i, 'local', 'LINKEDIN', 'a', 'Lead ' || i, 'l' || i, 0, 1000 + i, 0 "
            "FROM n;"
            "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, title, external_id, unread, "
            "last_ts, muted) VALUES ('old', 'local', 'EMAIL', 'a', 'Monthly Invoice Desk', 'o', 0, 5, 0);"_s
                .arg(WorkLensController::itemLimit)
                .arg(WorkLensController::glanceLimit)));
        f.addContext(u"gtm"_s, u"acme"_s, u"Acme"_s);
        f.addItem(u"gtm"_s, u"old"_s, u"acme"_s, u"Monthly invoice"_s, u"open"_s);
        QVERIFY(f.t.engineExec(u"UPDATE work_item SET priority='urgent', updated_at='2020-01-01T00:00:00Z' "
                               "WHERE id='old';"_s));
        WorkLensController& lens = f.open(WorkLens::Gtm);
        QCOMPARE(lens.workItems().size(), WorkLensController::itemLimit);
        QCOMPARE(lens.groupCount(u"acme"_s), u"301"_s);
        const auto found = [&lens] {
            QStringList ids;
            for (const WorkItemRecord& item : lens.workItems())
                ids << item.id;
            for (const InboxGlanceRow& row : lens.conversations())
                ids << row.id;
            return ids;
        };

        QString typed;
        for (const QChar key : u"  INVOICE "_s) {
            typed += key;
            lens.setSearch(typed);
            QCOMPARE(lens.search(), typed);
        }
        QTRY_COMPARE(found(), (QStringList { u"old"_s, u"old"_s }));
        QCOMPARE(lens.groupCount(u"acme"_s), u"1"_s);
        QCOMPARE(lens.conversationCount(), u"1"_s);
        lens.setSearch(u"open urgent"_s);
        QTRY_COMPARE(found(), QStringList { u"old"_s });
        lens.setSearch(u"invoice-bot"_s);
        QTRY_VERIFY(found().isEmpty());
        QVERIFY(lens.groupedWorkKeys().isEmpty());
        // A GTM lens without open deals shows only the drafts figure.
        QCOMPARE(lens.metrics().size(), 1);
        QCOMPARE(lens.metrics().first().label, u"Draft Approvals"_s);
        lens.setSearch({});
        QTRY_COMPARE(lens.workItems().size(), WorkLensController::itemLimit);
        QCOMPARE(lens.conversationCount(), u"100+"_s);
    }

    void theTimerReadsAgainEveryThreeSeconds()
    {
        Fixture f;
        WorkLensController& lens = f.open(WorkLens::Cx);
        f.addItem(u"cx"_s, u"late"_s, {}, u"Late"_s, u"open"_s);
        QVERIFY(lens.workItems().isEmpty());
        f.scheduler.advance(WorkLensController::refreshIntervalMs);
        QCOMPARE(lens.refreshToken(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(lens.workItems().size(), 1, TestWait::timeoutMs);
    }

    void handOversWriteThePreferenceThenPost_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("area");
        QTest::newRow("work item") << 0 << u"qorv.cx.module"_s << u"terminalChat"_s << u"cx"_s;
        QTest::newRow("open work console") << 1 << u"qorv.cx.module"_s << u"terminalChat"_s << u"cx"_s;
        QTest::newRow("approvals") << 2 << u"qorv.ops.module"_s << u"approvals"_s << u"ops"_s;
    }
    void handOversWriteThePreferenceThenPost()
    {
        QFETCH(int, action);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, area);
        Fixture f;
        WorkLensController& lens = f.open(WorkLens::Cx);
        QSettings().remove(key);
        QString storedAtPost;
        QList<QPair<QString, QVariant>> posts;
        QObject context;
        connect(AppNotifications::instance(), &AppNotifications::posted, &context,
                [&](const QString& name, const QVariant& object) {
                    storedAtPost = QSettings().value(key).toString();
                    posts.append({ name, object });
                });
        WorkItemRecord item;
        item.module = u"cx"_s;
        if (action == 0)
            lens.openWorkItem(item);
        else if (action == 1)
            lens.openModuleWorkConsole();
        else
            lens.openApprovals();
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().first, u"qorv.openWorkConsole"_s);
        QCOMPARE(posts.first().second, QVariant(area));
        QCOMPARE(storedAtPost, value);
    }

    // A conversation without a contact opens the inbox (it was a dead click), named by its own id; only one with a
    // contact is posted again for the inbox built by the switch, which selects contacts.
    void conversationOpensTheInboxAndReachesItWithItsContact()
    {
        Fixture f;
        WorkLensController& lens = f.open(WorkLens::Cx);
        QStringList posts;
        QObject context;
        connect(AppNotifications::instance(), &AppNotifications::posted, &context,
                [&](const QString& name, const QVariant& object) { posts << name + u":"_s + object.toString(); });
        InboxGlanceRow row;
        row.id = u"conv-1"_s;
        lens.openConversation(row);
        QCOMPARE(posts, QStringList { u"qorv.openConversation:conv-1"_s });
        QCoreApplication::processEvents();
        QCOMPARE(posts.size(), 1);
        posts.clear();
        row.contactId = u"contact-7"_s;
        lens.openConversation(row);
        // Once at once (the shell switches), once on the next turn (the inbox built by the switch selects it).
        QCOMPARE(posts, QStringList { u"qorv.openConversation:contact-7"_s });
        QTRY_COMPARE(posts.size(), 2);
    }
};

} // namespace TestWorkLensControllerFile

using TestWorkLensControllerFile::TestWorkLensController;
PAVONET_TEST_CLASS(TestWorkLensController)
#include "TestWorkLensController.moc"
