#include "work/sessions/WorkChatPacket.h"

#include "base/Redaction.h"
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
    // Every stored text is cleaned, masked and bounded on its way in: the packet leaves the application.
    const auto field = [](const QString& text) { return Redaction::packetLine(text, fieldUnits); };
    const auto row = [](const QString& text) { return Redaction::packetText(text, rowUnits); };
    const QString messages = section(rows.messages, [&row](const WorkMessageRecord& m) {
        return row(u"- ["_s + m.createdAt + u"] "_s + (m.speaker.isEmpty() ? m.role : m.speaker) + u": "_s + m.body);
    });
    const QString items = section(rows.items, [&row](const WorkItemRecord& i) {
        QString line = u"- "_s + i.priority + u' ' + i.status + u' ' + i.kind + u": "_s + i.title;
        if (!i.summary.isEmpty())
            line += u" - "_s + i.summary;
        return row(line);
    });
    const QString evidence = section(rows.evidence, [&row](const WorkEvidenceRecord& e) {
        QString line = u"- "_s + e.kind + u": "_s + e.title;
        if (!e.source.isEmpty())
            line += u" - source: "_s + e.source;
        if (!e.summary.isEmpty())
            line += u" - "_s + e.summary;
        return row(line);
    });
    const QStringList lines = {
        u"Selected work_context:"_s,
        u"- id: "_s + field(context.id),
        u"- module: "_s + field(context.module),
        u"- kind: "_s + field(context.kind),
        u"- slug: "_s + field(context.slug),
        u"- title: "_s + field(context.title),
        u"- subtitle: "_s + field(context.subtitle),
        u"- status: "_s + field(context.status),
        u"- owner: "_s + field(context.owner),
        u"- updated_at: "_s + field(context.updatedAt),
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
        Redaction::packetText(question, questionUnits),
    };
    return Redaction::cut(lines.join(u'\n'), packetUnits);
}
