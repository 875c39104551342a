#include "AI/JexAI.h"
#include "AI/JexAISummaryService.h"

#include "AI/AnswerCatcher.h"
#include "TestRegistry.h"
#include "doubles/FakeCodex.h"

#include <QJsonObject>
#include <QtTest>

namespace TestJexAISummaryServiceFile {
namespace {
using namespace Qt::StringLiterals;

UnifiedMsgRow row(const QString& id, const QString& body, const QString& direction = u"IN"_s)
{
    UnifiedMsgRow r;
    r.id = id;
    r.body = body;
    r.direction = direction;
    r.platform = u"WHATSAPP"_s;
    r.ts = 1'700'000'000'000;
    return r;
}
} // namespace

class TestJexAISummaryService final : public QObject
{
    Q_OBJECT

    // No on-device model: the command-line assistant answers.
    const JexAI m_ai;

private slots:
    void lastEightyTextRowsAreLabelledFromOne()
    {
        QList<UnifiedMsgRow> rows;
        for (int i = 1; i <= 120; ++i) {
            rows << row(u"m%1"_s.arg(i), u"text %1"_s.arg(i));
            UnifiedMsgRow image = row(u"img%1"_s.arg(i), u"  \n"_s);
            image.mediaType = u"image"_s;
            image.audioTranscript = u"a transcript does not count"_s;
            rows << image;
        }
        const QList<LocalAIMessageCitation> citations = JexAISummaryService::citationMessages(rows);
        QCOMPARE(citations.size(), 80);
        QCOMPARE(citations.first().id, u"m41"_s);
        QCOMPARE(citations.first().label, u"M1"_s);
        QCOMPARE(citations.last().id, u"m120"_s);
        QCOMPARE(citations.last().label, u"M80"_s);
    }

    void excerptIsOneCollapsedLineOfAtMostSevenHundred_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("excerpt");
        QTest::newRow("5000 cut") << QString(5000, u'a') << QString(697, u'a') + u"..."_s;
        QTest::newRow("700 kept") << QString(700, u'a') << QString(700, u'a');
        QTest::newRow("701 cut") << QString(701, u'a') << QString(697, u'a') + u"..."_s;
        QTest::newRow("whitespace runs") << u"  one\n\ttwo   three\r\n "_s << u"one two three"_s;
        // Counted as the user sees them: 701 flags are cut, not 1402 code units.
        QTest::newRow("graphemes") << QString(u"\U0001F1E9\U0001F1EA"_s).repeated(701)
                                   << QString(u"\U0001F1E9\U0001F1EA"_s).repeated(697) + u"..."_s;
    }

    void excerptIsOneCollapsedLineOfAtMostSevenHundred()
    {
        QFETCH(QString, body);
        QFETCH(QString, excerpt);
        QCOMPARE(JexAISummaryService::citationMessages({ row(u"x"_s, body) }).value(0).excerpt, excerpt);
    }

    void summaryAsksWithFixedTextsAndKeepsCitations()
    {
        FakeCodex codex;
        codex.setAnswer("\n\nSituation: fine [M1].\n\n");
        AnswerCatcher<LocalAIThreadSummary> done;
        JexAISummaryService::summarizeThread(
            m_ai, u"Ana"_s, { row(u"a"_s, u"Hi there"_s), row(u"b"_s, u"Bye"_s, u"OUT"_s) }, this, done.callback());
        QTRY_VERIFY(done.arrived());
        QVERIFY2(done.outcome->ok(), qPrintable(done.outcome->error()));
        const LocalAIThreadSummary& summary = done.outcome->value();
        QCOMPARE(summary.text, u"Situation: fine [M1]."_s);
        QCOMPARE(summary.model.displayName, u"Codex CLI"_s);
        QCOMPARE(summary.contactName, u"Ana"_s);
        QCOMPARE(summary.citations.size(), 2);
        QCOMPARE(summary.citations[1].direction, u"OUT"_s);

        const QString sent = codex.runs().value(0)[u"stdin"_s].toString();
        QVERIFY(sent.startsWith(JexAISummaryService::instructions()
                                + u"\n\nSummarize this local thread with Ana.\n\n"
                                  "Return exactly:\n"_s));
        QVERIFY(sent.contains(u"\nLocal messages:\n[M1] IN WHATSAPP "_s));
        QVERIFY(sent.endsWith(u": Bye"_s));
    }

    void threadWithoutTextFailsWithoutAsking()
    {
        FakeCodex codex;
        UnifiedMsgRow voice = row(u"v"_s, QString());
        voice.audioTranscript = u"spoken words"_s;
        AnswerCatcher<LocalAIThreadSummary> done;
        JexAISummaryService::summarizeThread(m_ai, u"Ana"_s, { voice }, this, done.callback());
        QTRY_VERIFY(done.arrived());
        QCOMPARE(done.outcome->error(), u"There are no local text messages to summarize."_s);
        QVERIFY(codex.runs().isEmpty());
    }
};

PAVONET_TEST_CLASS(TestJexAISummaryService)
} // namespace TestJexAISummaryServiceFile
#include "TestJexAISummaryService.moc"
