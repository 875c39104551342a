#include "AI/JexAISummaryService.h"

#include "AI/JexAI.h"
#include "base/Graphemes.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

QString summaryExcerpt(const QString& body)
{
    static const QRegularExpression whitespaceRun(QStringLiteral("\\s+"));
    QString text = body;
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(whitespaceRun, QStringLiteral(" "));
    text = text.trimmed();
    if (Graphemes::count(text) >= 701)
        return Graphemes::left(text, 697) + QStringLiteral("...");
    return text;
}

QString citationDate(qint64 timestampMs)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(timestampMs / 1000);
    return QLocale().toString(when, QLocale::ShortFormat);
}

} // namespace

QString JexAISummaryService::emptyThreadText()
{
    return QStringLiteral("There are no local text messages to summarize.");
}

QString JexAISummaryService::instructions()
{
    return QStringLiteral(
        "You summarize private local inbox threads inside Pavonet. Use only the provided messages.\n"
        "Do not invent facts, promises, dates, names, or tasks. If context is unclear, say what is unclear.\n"
        "Cite the local message labels you used, like [M3]. Keep it compact and useful.");
}

QList<LocalAIMessageCitation> JexAISummaryService::citationMessages(const QList<UnifiedMsgRow>& messages)
{
    return LocalAIMessageCitation::latest(messages, maxCitations, summaryExcerpt);
}

QString JexAISummaryService::summaryPrompt(const QString& contactName, const QList<LocalAIMessageCitation>& citations)
{
    QStringList lines { QStringLiteral("Summarize this local thread with ") + contactName + QLatin1Char('.'),
                        QString(),
                        QStringLiteral("Return exactly:"),
                        QStringLiteral("- Situation: one sentence with citations."),
                        QStringLiteral("- Key points: 2-4 bullets with citations."),
                        QStringLiteral(
                            "- Next action: one practical next step or \"No clear action\", with citations."),
                        QString(),
                        QStringLiteral("Local messages:") };
    for (const LocalAIMessageCitation& c : citations) {
        lines << QLatin1Char('[') + c.label + QStringLiteral("] ") + c.direction + QLatin1Char(' ') + c.platform
                + QLatin1Char(' ') + citationDate(c.timestamp) + QStringLiteral(": ") + c.excerpt;
    }
    return lines.join(QLatin1Char('\n'));
}

AssistantCall JexAISummaryService::summarizeThread(const JexAI& ai, const QString& contactName,
                                                   const QList<UnifiedMsgRow>& messages, QObject* context,
                                                   SummaryDone done)
{
    const QList<LocalAIMessageCitation> citations = citationMessages(messages);
    if (citations.isEmpty())
        return reportSoon<LocalAIThreadSummary>(context, std::move(done), Failure { emptyThreadText() });
    const LocalAIModelSpec model { ai.answeringName() };
    return ai.respond(instructions(), summaryPrompt(contactName, citations), context,
                      [contactName, citations, model, done](Result<QString> answer) {
                          if (!answer.ok()) {
                              done(Failure { answer.error() });
                              return;
                          }
                          done(LocalAIThreadSummary { QUuid::createUuid(), contactName, model, answer.value().trimmed(),
                                                      citations, QDateTime::currentDateTime() });
                      });
}
