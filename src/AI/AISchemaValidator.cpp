#include "AI/AISchemaValidator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace {

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

std::optional<QString> string(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Plain string order by Unicode code points, independent of the locale; UTF-16 order differs above U+FFFF.
bool codePointLess(const QString& a, const QString& b)
{
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

} // namespace

std::optional<QStringList> AISchemaValidator::stringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list << item.toString();
    }
    return list;
}

QString AISchemaValidator::emptyDraftText()
{
    return QStringLiteral("JexAI returned an empty draft.");
}

QString AISchemaValidator::malformedResponseText()
{
    return QStringLiteral("JexAI response was not a valid draft shape.");
}

QString AISchemaValidator::sendSideEffectText()
{
    return QStringLiteral("JexAI tried to mark the draft as sent. Drafts cannot send themselves.");
}

QString AISchemaValidator::quotedFactChangedText(const QString& fact)
{
    return QStringLiteral("The rewrite changed quoted client text: \"") + fact + QStringLiteral("\".");
}

Result<AIStructuredDraftResponse> AISchemaValidator::validateDraftResponse(const AIStructuredDraftResponse& response,
                                                                           const QString& intent, const QString& tone,
                                                                           const QStringList& fallbackLabels,
                                                                           const QStringList& requiredQuotedFacts)
{
    const QString draft = response.draft.trimmed();
    if (draft.isEmpty())
        return Failure { emptyDraftText() };
    if (response.metadata.sendSideEffect)
        return Failure { sendSideEffectText() };

    AIDraftResponseMetadata metadata = response.metadata;
    if (isBlank(metadata.intent))
        metadata.intent = intent;
    if (isBlank(metadata.tone))
        metadata.tone = tone;
    if (isBlank(metadata.language))
        metadata.language = QStringLiteral("unknown");
    metadata.confidence = std::clamp(metadata.confidence, 0.0, 1.0);
    if (metadata.usedMessageLabels.isEmpty())
        metadata.usedMessageLabels = fallbackLabels;

    for (const QString& fact : requiredQuotedFacts) {
        if (fact.isEmpty())
            continue;
        if (!draft.contains(fact, Qt::CaseSensitive))
            return Failure { quotedFactChangedText(fact) };
    }
    return AIStructuredDraftResponse { draft, metadata };
}

QStringList AISchemaValidator::quotedFacts(const QString& text)
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("\"([^\"]+)\"")),
        QRegularExpression(QStringLiteral("\u201C([^\u201D]+)\u201D")),
        QRegularExpression(QStringLiteral("'([^']+)'")),
    };
    QStringList facts;
    for (const QRegularExpression& pattern : patterns) {
        if (!pattern.isValid())
            continue;
        QRegularExpressionMatchIterator it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const QString fact = it.next().captured(1).trimmed();
            if (!fact.isEmpty())
                facts << fact;
        }
    }
    facts.removeDuplicates();
    std::sort(facts.begin(), facts.end(), codePointLess);
    return facts;
}

QString AISchemaValidator::stripCodeFence(const QString& answer)
{
    QString text = answer.trimmed();
    if (text.startsWith(QLatin1String("```"))) {
        const qsizetype newline = text.indexOf(QLatin1Char('\n'));
        if (newline >= 0)
            text = text.mid(newline + 1);
        const qsizetype closing = text.lastIndexOf(QLatin1String("```"));
        if (closing >= 0)
            text = text.left(closing);
    }
    return text.trimmed();
}

std::optional<QString> AISchemaValidator::extractJSONObject(const QString& text)
{
    const qsizetype start = text.indexOf(QLatin1Char('{'));
    if (start < 0)
        return std::nullopt;
    bool inString = false;
    bool escaped = false;
    int depth = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            escaped = true;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = !inString;
            continue;
        }
        if (inString)
            continue;
        if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            if (--depth == 0)
                return text.mid(start, i - start + 1);
        }
    }
    return std::nullopt;
}

std::optional<AIStructuredDraftResponse> AISchemaValidator::decodeDraftResponse(const QString& answer)
{
    const QString stripped = stripCodeFence(answer);
    const QString json = extractJSONObject(stripped).value_or(stripped);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const std::optional<QString> draft = string(root, "draft");
    const QJsonValue metadataValue = root.value(QLatin1String("metadata"));
    if (!draft || !metadataValue.isObject())
        return std::nullopt;
    const QJsonObject meta = metadataValue.toObject();
    const std::optional<QString> intent = string(meta, "intent");
    const std::optional<QString> tone = string(meta, "tone");
    const std::optional<QString> language = string(meta, "language");
    const QJsonValue confidence = meta.value(QLatin1String("confidence"));
    const std::optional<QStringList> labels = stringList(meta.value(QLatin1String("used_message_labels")));
    const std::optional<QStringList> notes = stringList(meta.value(QLatin1String("used_note_ids")));
    const std::optional<QStringList> warnings = stringList(meta.value(QLatin1String("warnings")));
    const QJsonValue send = meta.value(QLatin1String("send_side_effect"));
    if (!intent || !tone || !language || !confidence.isDouble() || !labels || !notes || !warnings || !send.isBool())
        return std::nullopt;
    return AIStructuredDraftResponse {
        *draft, { *intent, *tone, *language, confidence.toDouble(), *labels, *notes, *warnings, send.toBool() }
    };
}
