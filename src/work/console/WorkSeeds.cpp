#include "work/console/WorkSeeds.h"

#include "base/OutsideText.h"

namespace {
using namespace Qt::StringLiterals;

// The first text unless it is empty.
const QString& orElse(const QString& first, const QString& second)
{
    return first.isEmpty() ? second : first;
}

bool separatesWords(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
} // namespace

QString WorkSeeds::capitalized(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        // A letter outside the basic plane is two UTF-16 units: take them together.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString letter = text.mid(i, length);
        if (length == 1 && separatesWords(letter.front())) {
            result += letter;
            wordStart = true;
        } else {
            result += wordStart ? letter.toUpper() : letter.toLower();
            wordStart = false;
        }
        i += length;
    }
    return result;
}

WorkContextSeed WorkSeeds::context(const WorkContextRow& row)
{
    const QString meta = row.liveAgents >= 1 ? QString::number(row.liveAgents) + u" agents"_s
                                             : QString::number(row.openItems) + u" open"_s;
    return { row.id,
             contextGroup(orElse(row.kind, row.status)),
             contextTitle(row),
             OutsideText::line(orElse(row.subtitle, row.slug)),
             meta,
             row.status };
}

QString WorkSeeds::contextGroup(const QString& kindOrStatus)
{
    // A context with neither kind nor status goes under "Other", as the developer rail's uncategorised projects do,
    // rather than under a heading with no text.
    const QString group = capitalized(kindOrStatus);
    return group.trimmed().isEmpty() ? u"Other"_s : group;
}

QString WorkSeeds::contextTitle(const WorkContextRow& row)
{
    // Any writer of the shared table names contexts: a right-to-left override in a name must not turn what the
    // header, the rail and the shell's banner show ("evil" shown as "live"), and a line break must not split it.
    if (!row.title.trimmed().isEmpty())
        return OutsideText::line(row.title);
    return OutsideText::line(row.slug.trimmed().isEmpty() ? row.id : row.slug);
}

WorkItemSeed WorkSeeds::item(const WorkItemRecord& row)
{
    return { row.id, row.kind, itemTitle(row), row.status, row.priority, row.owner, row.summary, row.updatedAt };
}

QString WorkSeeds::itemTitle(const WorkItemRecord& row)
{
    // Titles come from any writer of the shared tables: an override must not reorder the row ("evil" shown as
    // "live"), nor a line break split it.
    return row.title.trimmed().isEmpty() ? u"Untitled"_s : OutsideText::line(row.title);
}

WorkAgentSeed WorkSeeds::agent(const WorkAgentRecord& row)
{
    return { row.id, row.name, row.tool, orElse(row.currentTask, row.status) };
}

WorkEvidenceSeed WorkSeeds::evidence(const WorkEvidenceRecord& row)
{
    return { row.id, OutsideText::line(row.title), row.kind, orElse(row.source, row.uri) };
}

WorkDecisionSeed WorkSeeds::decision(const WorkDecisionRecord& row)
{
    static const QString needsReview = u"Decision needs review."_s;
    return { row.id, OutsideText::line(row.title), row.status, row.risk,
             orElse(row.proposal, orElse(row.rationale, needsReview)) };
}

WorkMemorySeed WorkSeeds::memory(const WorkMemoryRecord& row)
{
    return { row.id, row.kind, row.body, row.status, orElse(row.source, orElse(row.confidence, row.owner)) };
}

WorkSessionSeed WorkSeeds::session(const WorkSessionRecord& row)
{
    return { row.id, orElse(row.purpose, orElse(row.owner, row.tool)), row.tool, row.status };
}

WorkChatSeed WorkSeeds::chat(const WorkMessageRecord& row)
{
    return { row.id, row.speaker.isEmpty() ? capitalized(row.role) : row.speaker, row.body,
             row.role.toLower() == u"remy"_s };
}
