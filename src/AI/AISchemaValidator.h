#pragma once

#include "AI/AIStructuredDraftResponse.h"
#include "base/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

class QJsonValue;

// The gate every model draft passes before the user sees it: no empty draft, no claimed send, quoted client text
// kept word for word. Also turns a raw model answer into the draft shape. Pure functions, any thread.
class AISchemaValidator final
{
public:
    AISchemaValidator() = delete;

    // The descriptions of the validator's failures, as the user reads them.
    static QString emptyDraftText();
    static QString malformedResponseText();
    static QString sendSideEffectText();
    static QString quotedFactChangedText(const QString& fact);

    // The normalised response, or the first failure in the order: empty draft, claimed send, changed quoted fact.
    static Result<AIStructuredDraftResponse> validateDraftResponse(const AIStructuredDraftResponse& response,
                                                                   const QString& intent, const QString& tone,
                                                                   const QStringList& fallbackLabels,
                                                                   const QStringList& requiredQuotedFacts);
    // The distinct spans between straight double, curly double or straight single quotes, trimmed, sorted by code
    // points. Apostrophes count as single quotes.
    static QStringList quotedFacts(const QString& text);
    static QString stripCodeFence(const QString& answer);
    // The first balanced {...} of the text (braces inside strings ignored), not checked for being valid JSON.
    static std::optional<QString> extractJSONObject(const QString& text);
    // The strings of a JSON array, or none when the value is not an array or holds anything but strings.
    static std::optional<QStringList> stringList(const QJsonValue& value);
    // Every key required, with its exact type; extra keys ignored.
    static std::optional<AIStructuredDraftResponse> decodeDraftResponse(const QString& answer);
};
