#include "InboxBenchData.h"

#include "BenchSql.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const char* const channels[]
    = { "WHATSAPP", "LINKEDIN", "EMAIL", "TELEGRAM", "DISCORD", "SLACK", "INSTAGRAM", "MESSENGER", "SMS", "IMESSAGE" };

const char* const words[] = { "meeting",  "invoice", "tomorrow", "thanks",   "proposal", "call",   "price",  "shipping",
                              "contract", "hello",   "update",   "schedule", "budget",   "review", "draft",  "launch",
                              "follow",   "team",    "client",   "offer",    "deadline", "report", "agenda", "quote",
                              "order",    "payment", "feedback", "demo",     "plan",     "week" };

} // namespace

bool InboxBenchData::ensure(const QString& path) const
{
    return benchGenerate(path, QStringLiteral("SELECT COUNT(*) FROM unified_message;"), messages, [&](sqlite3* db) {
        bool ok = true;
        QRandomGenerator random(20261213);
        const qint64 now = 1'765'600'000'000;
        {
            BenchStatement contact(
                db, "INSERT INTO contact(id, workspace_id, display_name, updated_at) VALUES(?, 'local', ?, ?);");
            BenchStatement identity(
                db,
                "INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, updated_at) "
                "VALUES(?, 'local', ?, ?, ?, ?);");
            BenchStatement conversation(
                db,
                "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, "
                "title, last_ts, unread, contact_id, updated_at) "
                "VALUES(?, 'local', ?, ?, ?, ?, ?, ?, ?, ?);");
            BenchStatement message(
                db,
                "INSERT INTO unified_message(id, workspace_id, conversation_id, direction, body, sender, ts, "
                "provider_msg_id, source, updated_at) VALUES(?, 'local', ?, ?, ?, ?, ?, ?, 'local', ?);");

            QList<qint64> lastTs(conversations, 0);
            for (int c = 0; c < contacts && ok; ++c) {
                const QByteArray channel = channels[c % 10];
                const QByteArray handle = "bench-" + QByteArray::number(c);
                const QByteArray contactId = "ct:" + channel + ":" + handle;
                ok = contact.text(1, contactId).text(2, "Contact " + QByteArray::number(c)).integer(3, now - c).step()
                    && identity.text(1, "id:" + channel + ":" + handle)
                           .text(2, contactId)
                           .text(3, channel)
                           .text(4, handle)
                           .integer(5, now - c)
                           .step();
            }
            // Messages: every tenth one goes to the first conversation (the busy contact); the rest spread evenly.
            for (int m = 0; m < messages && ok; ++m) {
                const int conv = (m % 10 == 0) ? 0 : int(random.bounded(conversations));
                const qint64 ts = now - qint64(messages - m) * 1000;
                lastTs[conv] = ts;
                QByteArray body;
                for (int w = 0, n = 4 + int(random.bounded(12)); w < n; ++w)
                    body += QByteArray(words[random.bounded(int(std::size(words)))]) + ' ';
                if (random.bounded(1000) == 0)
                    body += InboxBenchData::rareWord().toUtf8();
                const QByteArray provider = "bench" + QByteArray::number(m);
                ok = message.text(1, "wa:msg:" + provider)
                         .text(2, "wa:bench:" + QByteArray::number(conv))
                         .text(3, m % 3 == 0 ? "OUT" : "IN")
                         .text(4, body)
                         .text(5, "sender")
                         .integer(6, ts)
                         .text(7, provider)
                         .integer(8, ts)
                         .step();
            }
            for (int v = 0; v < conversations && ok; ++v) {
                // Two conversations per contact; conversation 0 belongs to the busy contact.
                const int owner = v % contacts;
                const QByteArray channel = channels[owner % 10];
                const QByteArray contactId = "ct:" + channel + ":bench-" + QByteArray::number(owner);
                ok = conversation.text(1, "wa:bench:" + QByteArray::number(v))
                         .text(2, channel)
                         .text(3, "bench")
                         .text(4, "bench-" + QByteArray::number(v))
                         .text(5, "Chat " + QByteArray::number(v))
                         .integer(6, lastTs[v])
                         .integer(7, v % 7 == 0 ? 2 : 0)
                         .text(8, contactId)
                         .integer(9, lastTs[v])
                         .step();
            }
        }
        return ok;
    });
}
