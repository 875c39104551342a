#include "work/WorkChatPacket.h"

#include "db/LocalDB.h"
#include "db/WorkQueries.h"

#include <QStringList>

namespace {
using namespace Qt::StringLiterals;

template<class Row, class Line> QString section(const QList<Row>& rows, Line line)
{
    if (rows.isEmpty())
        return u"- none"_s;
    QStringList lines;
    for (const Row& row : rows)
        lines << line(row);
    return lines.join(u'\n');
}
} // namespace

QString WorkChatPacket::instructions()
{
    return u"You are JexAI inside Pavonet Terminal Chat. Answer only from the LocalDB context packet and the user's "
           u"question.\n"
           u"Be concise and operational. If the packet lacks enough evidence, say exactly what is missing.\n"
           u"Do not invent rows, counts, people, or terminal state.\n"
           u"Do not claim you sent, spent, deleted, deployed, changed credentials, or performed external/destructive "
           u"actions.\n"
           u"For risky external/send/money/destructive next steps, say that a work_decision approval is required."_s;
}

WorkChatPacket::Rows WorkChatPacket::read(LocalDB& db, const QString& module, const QString& contextId)
{
    WorkQueries work(db);
    // The newest messages, so a long conversation still shows the question just asked.
    return { work.fetchWorkMessages(module, contextId, rowLimit), work.fetchWorkItems(module, contextId, rowLimit),
             work.fetchWorkEvidence(module, contextId, rowLimit) };
}

QString WorkChatPacket::prompt(const QString& question, const WorkContextRow& context, const Rows& rows)
{
    const QString messages = section(rows.messages, [](const WorkMessageRecord& m) {
        return u"- ["_s + m.createdAt + u"] "_s + (m.speaker.isEmpty() ? m.role : m.speaker) + u": "_s + m.body;
    });
    const QString items = section(rows.items, [](const WorkItemRecord& i) {
        QString line = u"- "_s + i.priority + u' ' + i.status + u' ' + i.kind + u": "_s + i.title;
        if (!i.summary.isEmpty())
            line += u" - "_s + i.summary;
        return line;
    });
    const QString evidence = section(rows.evidence, [](const WorkEvidenceRecord& e) {
        QString line = u"- "_s + e.kind + u": "_s + e.title;
        if (!e.source.isEmpty())
            line += u" - source: "_s + e.source;
        if (!e.summary.isEmpty())
            line += u" - "_s + e.summary;
        return line;
    });
    const QStringList lines = {
        u"Selected work_context:"_s,
        u"- id: "_s + context.id,
        u"- module: "_s + context.module,
        u"- kind: "_s + context.kind,
        u"- slug: "_s + context.slug,
        u"- title: "_s + context.title,
        u"- subtitle: "_s + context.subtitle,
        u"- status: "_s + context.status,
        u"- owner: "_s + context.owner,
        u"- updated_at: "_s + context.updatedAt,
        QString(),
        u"Recent work_message rows:"_s,
        messages,
        QString(),
        u"Recent work_item rows:"_s,
        items,
        QString(),
        u"Recent work_evidence rows:"_s,
        evidence,
        QString(),
        u"User question:"_s,
        question,
    };
    return lines.join(u'\n');
}
