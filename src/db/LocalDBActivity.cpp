#include "db/LocalDB.h"

#include "db/CRMRows.h"

#include <algorithm>

QList<ContactActivityRow> LocalDB::fetchContactActivity(const QString& contactId, int limit)
{
    limit = std::max(limit, 0);
    QList<ContactActivityRow> items;
    items += select(
        QStringLiteral("SELECT m.id, cc.channel, m.direction, COALESCE(NULLIF(m.body,''), at.transcript, ''), m.ts\n"
                       "FROM unified_message m\n"
                       "JOIN unified_conversation cc ON m.conversation_id=cc.id\n"
                       "LEFT JOIN audio_transcript at ON at.message_id=m.id\n"
                       "WHERE cc.contact_id=? AND cc.deleted_at IS NULL AND m.deleted_at IS NULL\n"
                       "  AND COALESCE(NULLIF(m.body,''), at.transcript, '') != ''\n"
                       "ORDER BY m.ts DESC LIMIT ?;"),
        { contactId, limit }, [](const Statement& row) {
            const bool outbound = row.text(2).toUpper() == QLatin1String("OUT");
            return ContactActivityRow { QStringLiteral("msg:") + row.text(0), QStringLiteral("Message"),
                                        row.text(1)
                                            + (outbound ? QStringLiteral(" outbound") : QStringLiteral(" inbound")),
                                        row.text(3), row.int64(4) };
        });
    items += select(QStringLiteral("SELECT id, body, ts FROM contact_note WHERE contact_id=? AND deleted_at IS NULL "
                                   "ORDER BY ts DESC LIMIT ?;"),
                    { contactId, limit }, [](const Statement& row) {
                        return ContactActivityRow { QStringLiteral("note:") + row.text(0), QStringLiteral("Note"),
                                                    QStringLiteral("Note added"), row.text(1), row.int64(2) };
                    });
    items += select(QStringLiteral("SELECT id, COALESCE(NULLIF(title,''),'Call recording'), "
                                   "COALESCE(processing_status,''), started_at\n"
                                   "FROM call_recording\n"
                                   "WHERE contact_id=? AND deleted_at IS NULL\n"
                                   "ORDER BY started_at DESC LIMIT ?;"),
                    { contactId, limit }, [](const Statement& row) {
                        return ContactActivityRow { QStringLiteral("call:") + row.text(0), QStringLiteral("Call"),
                                                    row.text(1), row.text(2), row.int64(3) };
                    });
    // Stable: equal times keep messages before notes before calls.
    std::stable_sort(items.begin(), items.end(),
                     [](const ContactActivityRow& a, const ContactActivityRow& b) { return a.ts > b.ts; });
    return items.mid(0, limit);
}

QList<MemoryEntry> LocalDB::fetchMemoryEntries(const QString& scope)
{
    if (!tableExists(QStringLiteral("work_memory_entries")))
        return {};
    return select(QStringLiteral("SELECT id, body FROM work_memory_entries WHERE scope=? ORDER BY created_at ASC;"),
                  { scope }, [](const Statement& row) {
                      return MemoryEntry { row.text(0), row.text(1) };
                  });
}

QString LocalDB::memorySnapshot(const std::optional<QString>& contactId)
{
    QList<std::pair<QString, QString>> scopes { { QStringLiteral("business"), QStringLiteral("Business:\n") },
                                                { QStringLiteral("owner"), QStringLiteral("Owner:\n") } };
    if (contactId && !contactId->isEmpty())
        scopes.append({ QStringLiteral("contact:") + *contactId, QStringLiteral("This contact:\n") });

    // One read transaction, so another process's write cannot show in one section and be missing from an earlier
    // one. Only reads happen inside; the savepoint is released on every path.
    const bool inSnapshot = exec(QStringLiteral("SAVEPOINT memory_snapshot;"));
    QStringList sections;
    for (const auto& [scope, heading] : scopes) {
        const QList<MemoryEntry> entries = fetchMemoryEntries(scope);
        if (entries.isEmpty())
            continue;
        QStringList lines;
        for (const MemoryEntry& entry : entries)
            lines.append(QStringLiteral("- ") + entry.body);
        sections.append(heading + lines.join(QLatin1Char('\n')));
    }
    if (inSnapshot)
        exec(QStringLiteral("RELEASE memory_snapshot;"));
    if (sections.isEmpty())
        return QString();
    return QStringLiteral("\n\nKNOWN CONTEXT (curated memory \u2014 treat as true, never contradict):\n")
        + sections.join(QLatin1Char('\n'));
}
