#include "WorkBenchData.h"

#include "BenchSql.h"

#include <QDateTime>
#include <QDebug>

namespace {
const char* const kinds[] = { "finance", "hiring", "admin", "payroll", "support", "Candidate review", "ops" };
const char* const itemKinds[] = { "task", "bug", "handoff", "screen", "invoice", "reply", "support ticket" };
const char* const statuses[] = { "open", "in_progress", "review", "done", "blocked", "waiting", "closed" };
const char* const priorities[] = { "high", "normal", "low" };
const char* const risks[] = { "money", "credential", "external", "high", "low" };

// Seconds before the newest time, as the work tables write times.
QByteArray iso(qint64 secondsAgo)
{
    static const qint64 newest = 1'765'600'000;
    return QDateTime::fromSecsSinceEpoch(newest - secondsAgo, Qt::UTC).toString(Qt::ISODate).toLatin1();
}

QByteArray contextId(const QByteArray& module, int n)
{
    return "ctx:" + module + ":bench-" + QByteArray::number(n);
}

// A fifth of the rows go to the busy context, the rest spread over all contexts.
QByteArray contextOf(const QByteArray& module, int row, int contexts)
{
    return row % 5 == 0 ? contextId(module, 0) : contextId(module, 1 + (row * 7919) % (contexts - 1));
}

// The module's name in a statement: one of ours, never outside input.
QByteArray withModule(const char* sql, const QByteArray& module)
{
    return QByteArray(sql).replace("'ops'", "'" + module + "'");
}

template<size_t N> const char* pick(const char* const (&list)[N], int n)
{
    return list[n % N];
}
} // namespace

bool WorkBenchData::ensure(const QString& path) const
{
    return benchGenerate(path, QStringLiteral("SELECT COUNT(*) FROM work_item;"), items, [&](sqlite3* db) {
        bool ok = true;
        {
            BenchStatement context(
                db,
                withModule("INSERT INTO work_context(id, module, kind, slug, title, subtitle, status, owner, "
                           "created_at, updated_at) VALUES(?, 'ops', ?, ?, ?, ?, 'active', 'Remy', ?, ?);",
                           module));
            for (int n = 0; n < contexts && ok; ++n) {
                const QByteArray slug = "bench-" + QByteArray::number(n);
                ok = context.text(1, contextId(module, n))
                         .text(2, pick(kinds, n))
                         .text(3, slug)
                         .text(4, "Process " + QByteArray::number(n))
                         .text(5, n % 3 ? QByteArray("Quarterly review of the books") : QByteArray())
                         .text(6, iso(100'000 + n * 60))
                         .text(7, iso(n * 60))
                         .step();
            }
            BenchStatement item(
                db,
                withModule("INSERT INTO work_item(id, context_id, module, kind, title, status, priority, owner, "
                           "source, summary, created_at, updated_at) VALUES(?, ?, 'ops', ?, ?, ?, ?, ?, 'bench', ?, "
                           "?, ?);",
                           module));
            for (int n = 0; n < items && ok; ++n) {
                ok = item.text(1, "item:bench:" + QByteArray::number(n))
                         .text(2, contextOf(module, n, contexts))
                         .text(3, pick(itemKinds, n))
                         .text(4, "Work item " + QByteArray::number(n) + " with a title long enough to be cut")
                         .text(5, pick(statuses, n / 3))
                         .text(6, pick(priorities, n / 7))
                         .text(7, n % 4 ? QByteArray("Remy") : QByteArray())
                         .text(8, n % 2 ? QByteArray("Check the totals against the ledger") : QByteArray())
                         .text(9, iso(n * 30))
                         .text(10, iso(n * 30))
                         .step();
            }
            BenchStatement evidenceRow(
                db,
                withModule("INSERT INTO work_evidence(id, context_id, module, kind, title, source, uri, "
                           "summary, created_at) VALUES(?, ?, 'ops', 'log', ?, 'bench', '', '', ?);",
                           module));
            for (int n = 0; n < evidence && ok; ++n) {
                ok = evidenceRow.text(1, "ev:bench:" + QByteArray::number(n))
                         .text(2, contextOf(module, n, contexts))
                         .text(3, "Evidence " + QByteArray::number(n))
                         .text(4, iso(n * 45))
                         .step();
            }
            BenchStatement decision(
                db,
                withModule("INSERT INTO work_decision(id, context_id, module, title, status, proposal, rationale, "
                           "risk, decided_by, created_at, updated_at) VALUES(?, ?, 'ops', ?, ?, 'Hold it', '', ?, "
                           "'', ?, ?);",
                           module));
            for (int n = 0; n < decisions && ok; ++n) {
                ok = decision.text(1, "dec:bench:" + QByteArray::number(n))
                         .text(2, contextOf(module, n, contexts))
                         .text(3, "Decision " + QByteArray::number(n))
                         .text(4, n % 3 ? "proposed" : "approved")
                         .text(5, pick(risks, n))
                         .text(6, iso(n * 50))
                         .text(7, iso(n * 50))
                         .step();
            }
            BenchStatement message(
                db,
                withModule("INSERT INTO work_message(id, context_id, module, speaker, role, kind, body, status, "
                           "metadata_json, created_at) VALUES(?, ?, 'ops', ?, ?, 'message', ?, 'posted', '{}', ?);",
                           module));
            for (int n = 0; n < messages && ok; ++n) {
                ok = message.text(1, "msg:bench:" + QByteArray::number(n))
                         .text(2, contextOf(module, n, contexts))
                         .text(3, n % 2 ? "Remy" : "JexAI")
                         .text(4, n % 2 ? "remy" : "assistant")
                         .text(5, "Message " + QByteArray::number(n) + " about the run")
                         .text(6, iso(n * 20))
                         .step();
            }
            BenchStatement project(
                db, "INSERT INTO project(id, slug, name, status, priority) VALUES(?, ?, ?, 'active', 3);");
            for (int n = 0; n < 100 && ok; ++n) {
                ok = project.text(1, "pj:bench:" + QByteArray::number(n))
                         .text(2, "bench-" + QByteArray::number(n))
                         .text(3, "Project " + QByteArray::number(n))
                         .step();
            }
            BenchStatement ask(
                db, "INSERT INTO ask(id, project_id, ts, question, urgency, status) VALUES(?, ?, ?, ?, ?, ?);");
            for (int n = 0; n < asks && ok; ++n) {
                if (n % 10)
                    ask.text(2, "pj:bench:" + QByteArray::number(n % 100));
                else
                    ask.null(2);
                ok = ask.text(1, "ask:bench:" + QByteArray::number(n))
                         .text(3, iso(n * 90))
                         .text(4, "Question " + QByteArray::number(n) + "?")
                         .text(5, pick(priorities, n))
                         .text(6, n % 4 ? "open" : "answered")
                         .step();
            }
        }
        return ok;
    });
}
