#pragma once

#include "AI/AssistantCall.h"
#include "AI/LocalAIAvailability.h"
#include "AI/LocalAIMessageCitation.h"
#include "base/Result.h"
#include "db/MessageRows.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

class QObject;

struct LocalAIThreadSummary
{
    QUuid id;
    QString contactName;
    LocalAIModelSpec model;
    QString text;
    QList<LocalAIMessageCitation> citations;
    QDateTime generatedAt;
};

class JexAI;

// A short summary of one conversation that cites the messages it rests on. Reads and stores nothing; GUI thread.
class JexAISummaryService final
{
public:
    using SummaryDone = std::function<void(Result<LocalAIThreadSummary>)>;

    static constexpr int maxCitations = 80;

    JexAISummaryService() = delete;

    static QString emptyThreadText();
    static QString instructions();

    // Summarises the recent text messages of `messages` (thread order). Fails with emptyThreadText() without
    // asking the back-end when no row has text. `done` runs once, later, unless the call is cancelled.
    static AssistantCall summarizeThread(const JexAI& ai, const QString& contactName,
                                         const QList<UnifiedMsgRow>& messages, QObject* context, SummaryDone done);

    // The rows with text, the last 80, labelled M1 upward, their bodies collapsed to one line of at most 700.
    static QList<LocalAIMessageCitation> citationMessages(const QList<UnifiedMsgRow>& messages);
    static QString summaryPrompt(const QString& contactName, const QList<LocalAIMessageCitation>& citations);
};
