#include "settings/ApprovalsText.h"

#include "TestRegistry.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

const QList<ApprovalControlChatRow> chats {
    { u"wa:111@s.whatsapp.net"_s, u"WHATSAPP"_s, u"Ops Room"_s, 3 },
    { u"tg:42"_s, u"TELEGRAM"_s, u"Family"_s, 2 },
    { u"wa:222@g.us"_s, u"whatsapp"_s, u"Book club"_s, 1 },
};

QStringList idsOf(const QList<ApprovalControlChatRow>& rows)
{
    QStringList ids;
    for (const ApprovalControlChatRow& row : rows)
        ids << row.id;
    return ids;
}
} // namespace

class TestApprovalsText final : public QObject
{
    Q_OBJECT

private slots:
    void candidateFilterMatchesNameChannelAndId_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        const QStringList all = idsOf(chats);
        QTest::newRow("empty query keeps all, in order") << u""_s << all;
        QTest::newRow("only spaces and line breaks") << u"  \n\t"_s << all;
        QTest::newRow("channel name in any case") << u"WhatsApp"_s << QStringList { all[0], all[2] };
        QTest::newRow("channel name, surrounding spaces") << u"  whatsapp "_s << QStringList { all[0], all[2] };
        QTest::newRow("part of the display name") << u"OPS r"_s << QStringList { all[0] };
        QTest::newRow("part of the id") << u"g.us"_s << QStringList { all[2] };
        QTest::newRow("across the joins") << u"family telegram"_s << QStringList { all[1] };
        QTest::newRow("no match") << u"nobody"_s << QStringList();
    }

    void candidateFilterMatchesNameChannelAndId()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        QCOMPARE(idsOf(ApprovalsText::filterControlChats(chats, search)), ids);
    }

    void selectedChatIsLookedUpUnfiltered()
    {
        QCOMPARE(ApprovalsText::selectedChat(chats, u"tg:42"_s)->displayName, u"Family"_s);
        QVERIFY(!ApprovalsText::selectedChat(chats, u"tg:4"_s));
        QVERIFY(!ApprovalsText::selectedChat(chats, QString()));
        QCOMPARE(ApprovalsText::controlChatLine(chats[1]),
                 u"Approvals can be approved from Family — commands: approve <id>, deny <id> [reason]"_s);
    }

    void draftStatusLabels_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::newRow("pending in upper case") << u"PENDING"_s << u"waiting approval"_s;
        QTest::newRow("failed") << u"failed"_s << u"failed"_s;
        QTest::newRow("sending") << u"Sending"_s << u"sending"_s;
        QTest::newRow("placed") << u"placed"_s << u"Placed — awaiting LinkedIn confirmation"_s;
        // The queue lists only the four above; any other status reads as the draft's own label has it.
        QTest::newRow("a status the queue never lists") << u"Queued"_s << u"waiting approval"_s;
    }

    void draftStatusLabels()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        PendingDraft draft;
        draft.channel = u"WHATSAPP"_s;
        draft.status = status;
        QCOMPARE(ApprovalsText::draftSubline(draft), u"Whatsapp · "_s + label);
    }

    void queueRowsNameDraftsAndDecisions()
    {
        PendingDraft draft;
        draft.channel = u"WHATSAPP"_s;
        draft.status = u"PENDING"_s;
        QCOMPARE(ApprovalsText::draftTitle(draft), u"Outbound draft"_s);
        QCOMPARE(ApprovalsText::draftSubline(draft), u"Whatsapp · waiting approval"_s);

        WorkDecisionRecord decision;
        decision.id = u"dec:swift:1234567890"_s;
        decision.module = u"dev"_s;
        decision.risk = u"money"_s;
        QCOMPARE(ApprovalsText::decisionSubline(decision), decision.shortApprovalPrefix() + u" · DEV · money"_s);
    }
};

PAVONET_TEST_CLASS(TestApprovalsText)
#include "TestApprovalsText.moc"
