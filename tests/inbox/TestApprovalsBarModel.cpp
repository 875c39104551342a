#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "inbox/ApprovalsBarModel.h"

#include "InboxFixture.h"
#include "TestRegistry.h"
#include "base/Channel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

PendingDraft draft(const QString& status, const QString& title = u"Ada"_s, const QString& source = u"compose"_s,
                   const QString& webAck = QString(), const QString& error = QString())
{
    PendingDraft d;
    d.id = u"od:1"_s;
    d.channel = u"WHATSAPP"_s;
    d.externalId = u"15551234567@s.whatsapp.net"_s;
    d.title = title;
    d.body = u"see you"_s;
    d.status = status;
    d.source = source;
    d.webAckStatus = webAck;
    d.error = error;
    return d;
}
} // namespace

class TestApprovalsBarModel final : public QObject
{
    Q_OBJECT

private slots:
    void rowTextsFollowTheStatus_data()
    {
        QTest::addColumn<PendingDraft>("draft");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("confirm");

        const int danger = int(ApprovalsBarModel::Tone::danger);
        const int muted = int(ApprovalsBarModel::Tone::muted);
        const int primary = int(ApprovalsBarModel::Tone::primary);
        QTest::newRow("failed in any case")
            << draft(u"Failed"_s) << "exclamationmark.triangle.fill" << danger << "Local send failed to Ada \u00B7 WA"
            << "Retry Send"
            << "Retry send to Ada";
        QTest::newRow("sending") << draft(u"sending"_s) << "paperplane.fill" << muted
                                 << "Sending from this computer to Ada \u00B7 WA"
                                 << ""
                                 << "Send to Ada";
        QTest::newRow("placed") << draft(u"placed"_s) << "paperplane.circle.fill" << muted << "Placed in WA for Ada"
                                << ""
                                << "Send to Ada";
        QTest::newRow("web source in any case") << draft(u"pending"_s, u"Ada"_s, u"WEB"_s) << "sparkles" << primary
                                                << "Web draft waiting for local approval \u00B7 Ada \u00B7 WA"
                                                << "Approve & Send"
                                                << "Send to Ada";
        QTest::newRow("web acknowledgement") << draft(u"pending"_s, u"Ada"_s, u"compose"_s, u"acked"_s) << "sparkles"
                                             << primary << "Web draft waiting for local approval \u00B7 Ada \u00B7 WA"
                                             << "Approve & Send"
                                             << "Send to Ada";
        QTest::newRow("assistant draft") << draft(u"pending"_s) << "sparkles" << primary
                                         << "AI wants to send to Ada \u00B7 WA"
                                         << "Approve & Send"
                                         << "Send to Ada";
        // Without a title the row names the chat id, but the dialog's button does not fall back.
        QTest::newRow("no title") << draft(u"pending"_s, QString()) << "sparkles" << primary
                                  << "AI wants to send to 15551234567@s.whatsapp.net \u00B7 WA"
                                  << "Approve & Send"
                                  << "Send to ";
    }

    void rowTextsFollowTheStatus()
    {
        QFETCH(PendingDraft, draft);
        QFETCH(QString, icon);
        QFETCH(int, tone);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, confirm);

        QCOMPARE(ApprovalsBarModel::draftStatusIcon(draft), icon);
        QCOMPARE(int(ApprovalsBarModel::draftStatusTone(draft)), tone);
        QCOMPARE(ApprovalsBarModel::draftStatusTitle(draft, &channelShortLabel), title);
        QCOMPARE(ApprovalsBarModel::primaryButtonTitle(draft), button);
        QCOMPARE(ApprovalsBarModel::hasDecisionButtons(draft), !button.isEmpty());
        QCOMPARE(ApprovalsBarModel::confirmButtonTitle(draft), confirm);
    }

    void failureReasonIsNeverBlank()
    {
        QCOMPARE(ApprovalsBarModel::draftFailureReason(draft(u"failed"_s, u"Ada"_s, u"x"_s, QString(), u" \n "_s)),
                 u"Send failed \u2014 engine did not report a reason. Retry or check the account connection."_s);
        QCOMPARE(ApprovalsBarModel::draftFailureReason(draft(u"failed"_s, u"Ada"_s, u"x"_s, QString(), u" busy\n"_s)),
                 u"busy"_s);
    }

    void rowsFollowThePublishedDrafts()
    {
        InboxFixture f;
        ApprovalsBarModel& model = *f.inbox.approvalsBar();
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy empty(&model, &ApprovalsBarModel::emptyChanged);
        QCOMPARE(model.rowCount(), 0);

        const QString chat = ContactQueries(f.db())
                                 .ensureConversation(u"WHATSAPP"_s, u"sales"_s, u"111@s.whatsapp.net"_s, u"Ada"_s)
                                 .value();
        QVERIFY(DraftQueries(f.db()).queueDraft(chat, u"one"_s, u"compose"_s).ok());
        QVERIFY(DraftQueries(f.db()).queueDraft(chat, u"two"_s, u"compose"_s).ok());
        f.dispatcher.refreshDrafts();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(empty.size(), 1);

        // A failed draft moves to the top, with its reason and both buttons.
        QVERIFY(DraftQueries(f.db()).markDraftFailed(model.draft(1).id, QString()) == true);
        f.dispatcher.refreshDrafts();
        const QModelIndex top = model.index(0);
        QCOMPARE(model.data(top, ApprovalsBarModel::BodyRole).toString(), u"two"_s);
        QVERIFY(model.data(top, ApprovalsBarModel::IsFailedRole).toBool());
        QVERIFY(model.data(top, ApprovalsBarModel::CanDiscardRole).toBool());
        QVERIFY(!model.data(top, ApprovalsBarModel::FailureReasonRole).toString().isEmpty());
        QCOMPARE(model.data(top, Qt::DisplayRole).toString(), u"Local send failed to Ada \u00B7 WA"_s);
        QVERIFY(model.data(model.index(1), ApprovalsBarModel::FailureReasonRole).toString().isEmpty());

        f.inbox.discardDraft(model.draft(0));
        f.inbox.discardDraft(model.draft(0));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(empty.size(), 2);
    }
};

PAVONET_TEST_CLASS(TestApprovalsBarModel)
#include "TestApprovalsBarModel.moc"
