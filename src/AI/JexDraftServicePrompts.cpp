// The prompts of reply drafts and rewrites: pure functions of their inputs, so that the fingerprint names a request.

#include "AI/JexDraftService.h"

#include "AI/AISchemaValidator.h"
#include "base/Graphemes.h"

#include <QDateTime>
#include <QTimeZone>

QString JexDraftService::oneLine(const QString& text, int limit)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    line = line.trimmed();
    if (Graphemes::count(line) > limit)
        return Graphemes::left(line, limit) + QStringLiteral("...");
    return line;
}

QString JexDraftService::isoDate(qint64 timestampMs)
{
    return QDateTime::fromMSecsSinceEpoch(timestampMs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QList<QString> JexDraftService::labels(const QList<LocalAIMessageCitation>& citations)
{
    QList<QString> result;
    for (const LocalAIMessageCitation& c : citations)
        result << c.label;
    return result;
}

QList<LocalAIMessageCitation> JexDraftService::citationMessages(const QList<UnifiedMsgRow>& messages)
{
    return LocalAIMessageCitation::latest(messages, maxCitations,
                                          [](const QString& body) { return oneLine(body, 700); });
}

QString JexDraftService::renderThread(const QList<LocalAIMessageCitation>& citations)
{
    if (citations.isEmpty())
        return QStringLiteral("No local text messages available.");
    QStringList lines;
    for (const LocalAIMessageCitation& c : citations) {
        lines << QLatin1Char('[') + c.label + QStringLiteral("] ") + c.direction + QLatin1Char(' ') + c.platform
                + QLatin1Char(' ') + isoDate(c.timestamp) + QStringLiteral(": ") + c.excerpt;
    }
    return lines.join(QLatin1Char('\n'));
}

QString JexDraftService::renderNotes(const QList<NoteRow>& notes)
{
    if (notes.isEmpty())
        return QStringLiteral("No recent local notes.");
    QStringList lines;
    for (const NoteRow& note : notes.mid(0, maxNotes)) {
        lines << QLatin1Char('[') + note.id + QStringLiteral("] ") + isoDate(note.ts) + QStringLiteral(": ")
                + oneLine(note.body, 420);
    }
    return lines.join(QLatin1Char('\n'));
}

QString JexDraftService::renderCRM(const JexDraftCRMContext& context)
{
    QStringList lines { QStringLiteral("Name: ") + oneLine(context.name, 140),
                        QStringLiteral("Contact id: ") + oneLine(context.contactId, 160),
                        QStringLiteral("Platforms: ")
                            + (context.platforms.isEmpty() ? QStringLiteral("unknown")
                                                           : context.platforms.join(QStringLiteral(", "))) };
    if (!context.identities.isEmpty()) {
        lines << QStringLiteral("Identities:");
        for (const JexDraftCRMIdentity& identity : context.identities.mid(0, maxIdentities)) {
            QString line
                = QStringLiteral("- ") + identity.channel + QStringLiteral(": ") + oneLine(identity.handle, 160);
            QStringList extras;
            if (identity.email)
                extras << QStringLiteral("email=") + *identity.email;
            if (identity.phone)
                extras << QStringLiteral("phone=") + *identity.phone;
            if (!extras.isEmpty())
                line += QStringLiteral(" (") + extras.join(QStringLiteral(", ")) + QLatin1Char(')');
            lines << line;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString JexDraftService::jsonEscaped(const QString& text)
{
    // As a standard JSON encoder writes a string, including "\/" for a slash; the quotes around it are dropped.
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '/':
            out += QStringLiteral("\\/");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString JexDraftService::fingerprint(const QString& text)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 0x100000001b3ULL;
    }
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

QString JexDraftService::replyInstructions()
{
    return QStringLiteral(
        "You are Pavonet's on-device drafting assistant. You create drafts only.\n"
        "Use only the local context in the prompt. Do not invent unsupported facts, promises, dates, names, prices, "
        "or tasks.\n"
        "If something is unknown, either omit it or say it plainly as uncertainty.\n"
        "Never claim that anything was sent, scheduled, booked, paid, approved, or completed.\n"
        "Return one strict JSON object with keys draft and metadata. No markdown, no commentary.\n"
        "metadata must include intent, tone, language, confidence, used_message_labels, used_note_ids, warnings, "
        "send_side_effect.\n"
        "send_side_effect must always be false.");
}

QString JexDraftService::rewriteInstructions()
{
    return QStringLiteral("You are Pavonet's on-device rewrite assistant. You rewrite composer drafts only.\n"
                          "Do not send, queue, approve, or claim a message was sent.\n"
                          "Preserve meaning. Preserve every name, date, time, number, price, URL, and quoted segment.\n"
                          "Return one strict JSON object with keys draft and metadata. No markdown, no commentary.\n"
                          "metadata.send_side_effect must always be false.");
}

QString JexDraftService::instruction(JexDraftRewriteAction action, const std::optional<QString>& targetLanguage)
{
    switch (action) {
    case JexDraftRewriteAction::Shorten:
        return QStringLiteral(
            "Shorten the draft while keeping every concrete fact, quote, date, name, number, and commitment.");
    case JexDraftRewriteAction::Warmer:
        return QStringLiteral("Make the draft warmer and more human while keeping meaning and all facts unchanged.");
    case JexDraftRewriteAction::Grammar:
        return QStringLiteral("Fix grammar and clarity only. Do not change the meaning, tone intent, or facts.");
    case JexDraftRewriteAction::Translate:
        return QStringLiteral("Translate the draft to ") + targetLanguage.value_or(QStringLiteral("English"))
            + QStringLiteral(" while preserving every quoted segment exactly as written.");
    }
    return {};
}

QString JexDraftService::operationLabel(JexDraftRewriteAction action)
{
    switch (action) {
    case JexDraftRewriteAction::Shorten:
        return QStringLiteral("Shorten");
    case JexDraftRewriteAction::Warmer:
        return QStringLiteral("Make warmer");
    case JexDraftRewriteAction::Grammar:
        return QStringLiteral("Fix grammar");
    case JexDraftRewriteAction::Translate:
        return QStringLiteral("Translate");
    }
    return {};
}

JexDraftPrompt JexDraftService::makeDraftReplyPrompt(const JexDraftCRMContext& context,
                                                     const QList<UnifiedMsgRow>& messages, const QString& style)
{
    const QList<LocalAIMessageCitation> citations = citationMessages(messages);
    const QStringList lines {
        QStringLiteral("Task: Draft a reply for the composer. The user will inspect/edit/send manually."),
        QStringLiteral("Requested style/tone: ") + oneLine(style, 180),
        QString(),
        QStringLiteral("CRM person:"),
        renderCRM(context),
        QString(),
        QStringLiteral("Recent local notes:"),
        renderNotes(context.notes),
        QString(),
        QStringLiteral("Local thread:"),
        renderThread(citations),
        QString(),
        QStringLiteral("Draft rules:"),
        QStringLiteral("- Ground the reply in the local thread and CRM context above."),
        QStringLiteral("- Do not add facts that are not present above."),
        QStringLiteral("- Keep it concise and natural."),
        QStringLiteral("- Do not include a subject line."),
        QStringLiteral("- Do not include citations in the draft text, but list used labels in metadata."),
        QString(),
        QStringLiteral("JSON shape:"),
        QStringLiteral("{"),
        QStringLiteral("  \"draft\": \"composer-ready text\","),
        QStringLiteral("  \"metadata\": {"),
        QStringLiteral("    \"intent\": \"draft_reply\","),
        QStringLiteral("    \"tone\": \"") + jsonEscaped(style) + QStringLiteral("\","),
        QStringLiteral("    \"language\": \"detected or requested language\","),
        QStringLiteral("    \"confidence\": 0.0,"),
        QStringLiteral("    \"used_message_labels\": [\"M1\"],"),
        QStringLiteral("    \"used_note_ids\": [],"),
        QStringLiteral("    \"warnings\": [],"),
        QStringLiteral("    \"send_side_effect\": false"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
    };
    const QString prompt = lines.join(QLatin1Char('\n'));
    const QString instructions = replyInstructions();
    return { instructions, prompt, citations, fingerprint(instructions + QLatin1Char('\n') + prompt) };
}

JexDraftPrompt JexDraftService::makeRewritePrompt(const QString& text, JexDraftRewriteAction action,
                                                  const std::optional<QString>& targetLanguage,
                                                  const JexDraftCRMContext& context,
                                                  const QList<UnifiedMsgRow>& messages, const QString& style)
{
    const QList<LocalAIMessageCitation> citations = citationMessages(messages);
    const QStringList facts = AISchemaValidator::quotedFacts(text);
    QStringList lines {
        QStringLiteral("Task: ") + instruction(action, targetLanguage),
        QStringLiteral("Requested style/tone: ") + oneLine(style, 180),
        QStringLiteral("Contact: ") + oneLine(context.name, 120),
        QStringLiteral("Channels: ") + context.platforms.join(QStringLiteral(", ")),
        QString(),
        QStringLiteral("Recent local context, for tone only:"),
        renderThread(citations),
        QString(),
        QStringLiteral("Composer text to rewrite:"),
        text,
        QString(),
        QStringLiteral("Quoted segments that must remain exact:"),
    };
    if (facts.isEmpty())
        lines << QStringLiteral("None");
    for (const QString& fact : facts)
        lines << QStringLiteral("- ") + fact;
    lines << QString() << QStringLiteral("JSON shape:") << QStringLiteral("{")
          << QStringLiteral("  \"draft\": \"rewritten composer-ready text\",") << QStringLiteral("  \"metadata\": {")
          << QStringLiteral("    \"intent\": \"rewrite_text\",")
          << QStringLiteral("    \"tone\": \"") + jsonEscaped(style) + QStringLiteral("\",")
          << QStringLiteral("    \"language\": \"")
            + jsonEscaped(targetLanguage.value_or(QStringLiteral("detected or requested language")))
            + QStringLiteral("\",")
          << QStringLiteral("    \"confidence\": 0.0,") << QStringLiteral("    \"used_message_labels\": [],")
          << QStringLiteral("    \"used_note_ids\": [],") << QStringLiteral("    \"warnings\": [],")
          << QStringLiteral("    \"send_side_effect\": false") << QStringLiteral("  }") << QStringLiteral("}");
    const QString prompt = lines.join(QLatin1Char('\n'));
    const QString instructions = rewriteInstructions();
    return { instructions, prompt, citations, fingerprint(instructions + QLatin1Char('\n') + prompt) };
}
