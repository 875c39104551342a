#include "AI/AskJexController.h"
#include "AI/JexAI.h"

#include "TestRegistry.h"
#include "db/ContactQueries.h"
#include "doubles/FakeCodex.h"
#include "doubles/TempDatabase.h"

#include <QJsonObject>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

// A contact "ct:WHATSAPP:ana" with `count` messages m1..mN, every third one outgoing.
ContactRow contactWithMessages(TempDatabase& temp, int count)
{
    const QString chat
        = ContactQueries(temp.db()).ensureConversation(u"WHATSAPP"_s, u"acc"_s, u"ana"_s, u"Ana"_s).value();
    for (int i = 1; i <= count; ++i) {
        temp.engineExec(u"INSERT INTO unified_message(id, conversation_id, direction, body, ts, provider_msg_id) "
                        "VALUES('m%1', '%2', '%3', 'text %1', %4, 'p%1');"_s.arg(i)
                            .arg(chat, i % 3 == 0 ? u"OUT"_s : u"IN"_s)
                            .arg(1000 + i));
    }
    ContactRow contact;
    contact.id = u"ct:WHATSAPP:ana"_s;
    contact.name = u"Ana"_s;
    return contact;
}
} // namespace

class TestAskJexController final : public QObject
{
    Q_OBJECT

    // No on-device model: the command-line assistant answers when the test installs one.
    const JexAI m_ai;

private slots:
    void promptUsesTheNewestFortyMessagesAndFirstSixNotes()
    {
        FakeCodex codex;
        TempDatabase temp;
        const ContactRow contact = contactWithMessages(temp, 45);
        QList<NoteRow> notes;
        for (int i = 1; i <= 8; ++i)
            notes << NoteRow { u"n%1"_s.arg(i), u"note %1"_s.arg(i), 0 };
        AskJexController ask(m_ai, temp.db(), contact, notes);
        ask.setQuestion(u"  What next?\n"_s);
        ask.ask();
        QVERIFY(ask.busy());
        QVERIFY(!ask.canAsk());
        QTRY_VERIFY(!ask.busy());
        QCOMPARE(ask.answer(), std::optional(u"Fake answer.\n"_s));

        QStringList thread;
        for (int i = 6; i <= 45; ++i)
            thread << (i % 3 == 0 ? u"Me: text %1"_s : u"Ana: text %1"_s).arg(i);
        const QString expected = AskJexController::instructions()
            + u"\n\nContact: Ana\nNotes:\n- note 1\n- note 2\n"
              "- note 3\n- note 4\n- note 5\n- note 6\n\n"
              "Recent thread:\n"_s
            + thread.join(u'\n') + u"\n\nQuestion: What next?"_s;
        QCOMPARE(codex.runs().value(0)[u"stdin"_s].toString(), expected);
    }

    void emptyContextAndBlankQuestions()
    {
        FakeCodex codex;
        TempDatabase temp;
        ContactRow contact;
        contact.id = u"ct:none"_s;
        contact.name = u"Nobody"_s;
        AskJexController ask(m_ai, temp.db(), contact, {});
        ask.setQuestion(u" \n "_s);
        QVERIFY(!ask.canAsk());
        ask.ask();
        QVERIFY(!ask.busy());
        ask.setQuestion(u"Anything?"_s);
        ask.ask();
        QTRY_VERIFY(!ask.busy());
        QVERIFY(codex.runs().value(0)[u"stdin"_s].toString().endsWith(
            u"\n\nContact: Nobody\nNotes:\n(none)\n\nRecent thread:\n(no messages)\n\nQuestion: Anything?"_s));
    }

    void failureKeepsTheEarlierAnswerAndBusyGuards()
    {
        FakeCodex codex;
        TempDatabase temp;
        AskJexController ask(m_ai, temp.db(), contactWithMessages(temp, 2), {});
        ask.setQuestion(u"First?"_s);
        ask.ask();
        ask.ask(); // while busy: nothing
        QTRY_VERIFY(!ask.busy());
        QCOMPARE(codex.runs().size(), 1);
        codex.setMode(u"fail"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"codex exec exit 2"_s));
        ask.ask();
        QTRY_VERIFY(!ask.busy());
        QCOMPARE(ask.error(), std::optional(u"Codex CLI draft failed: exit 2"_s));
        QCOMPARE(ask.answer(), std::optional(u"Fake answer.\n"_s));
    }

    void noBackEndIsNamedAndShownAsTheError()
    {
        FakeCodex codex(false);
        TempDatabase temp;
        AskJexController ask(m_ai, temp.db(), contactWithMessages(temp, 1), {});
        QVERIFY(ask.subtitle().endsWith(u" \u00B7 no AI backend"_s));
        ask.setQuestion(u"Hi?"_s);
        ask.ask();
        QTRY_VERIFY(!ask.busy());
        QVERIFY(ask.error()->startsWith(u"The on-device model isn't available"_s));
    }
};

PAVONET_TEST_CLASS(TestAskJexController)
#include "TestAskJexController.moc"
