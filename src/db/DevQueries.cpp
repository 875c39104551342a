#include "db/DevQueries.h"

#include "db/LocalDB.h"

#include <QStringList>

#include <tuple>
#include <utility>

std::optional<DevSRSRow> DevQueries::fetchDevSRS(const QString& projectId)
{
    if (!m_db.tableExists(QStringLiteral("dev_srs")))
        return std::nullopt;
    return m_db.selectOne(
        QStringLiteral("SELECT project_id, overview, users, requirements, modules, flows, acceptance, "
                       "constraints, open_questions, updated_at\n"
                       "FROM dev_srs WHERE project_id=? LIMIT 1;"),
        { projectId }, [](const Statement& row) {
            return DevSRSRow { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                               row.text(5), row.text(6), row.text(7), row.text(8), row.text(9) };
        });
}

Result<void> DevQueries::seedDevSRS(const OpsProjectRow& project)
{
    if (fetchDevSRS(project.id))
        return {};
    const QString overview
        = project.goal.isEmpty() ? project.name + QStringLiteral(" development workspace.") : project.goal;
    if (!m_db.tableExists(QStringLiteral("dev_srs")))
        return {};
    const QString modules = QStringList { QStringLiteral("Terminal workspace"), QStringLiteral("Browser QA"),
                                          QStringLiteral("Tasks and bugs"),     QStringLiteral("Team sessions"),
                                          QStringLiteral("Shared memory"),      QStringLiteral("Health") }
                                .join(QLatin1Char('\n'));
    // A document another process wrote since the check above is kept as it is: the seed never overwrites one.
    if (!m_db.run(
            QStringLiteral("INSERT INTO dev_srs(project_id, overview, users, requirements, modules, flows, acceptance, "
                           "constraints, open_questions, updated_at) VALUES(?,?,?,?,?,?,?,?,?,?)\n"
                           "ON CONFLICT(project_id) DO NOTHING;"),
            { project.id, overview, QString(),
              QStringLiteral("Define product requirements, critical flows, constraints, and acceptance criteria."),
              modules, QString(), QStringLiteral("Each change has an owner, evidence, and verification path."),
              QString(), QString(), m_db.isoNow() }))
        return m_db.failure(QStringLiteral("Writing the project's requirements"));
    return {};
}

QList<DevBrowserSessionRow> DevQueries::fetchDevBrowserSessions(const QString& projectId, int limit)
{
    if (!m_db.tableExists(QStringLiteral("dev_browser_session")))
        return {};
    return m_db.select(
        QStringLiteral("SELECT id, project_id, title, url, engine, status, last_capture_path, last_error, "
                       "created_at, updated_at\n"
                       "FROM dev_browser_session WHERE project_id=? ORDER BY updated_at DESC LIMIT ?;"),
        { projectId, limit }, [](const Statement& row) {
            return DevBrowserSessionRow { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                          row.text(5), row.text(6), row.text(7), row.text(8), row.text(9) };
        });
}

Result<void> DevQueries::upsertDevBrowserSession(const DevBrowserSessionWrite& session)
{
    if (!m_db.tableExists(QStringLiteral("dev_browser_session")))
        return {};
    const QString now = m_db.isoNow();
    if (!m_db.run(QStringLiteral("INSERT INTO dev_browser_session(id, project_id, title, url, engine, status, "
                                 "last_capture_path, last_error, created_at, updated_at)\n"
                                 "VALUES(?,?,?,?,?,?,?,?,?,?)\n"
                                 "ON CONFLICT(id) DO UPDATE SET\n"
                                 "  title=excluded.title,\n"
                                 "  url=excluded.url,\n"
                                 "  engine=excluded.engine,\n"
                                 "  status=excluded.status,\n"
                                 "  last_capture_path=CASE WHEN excluded.last_capture_path='' "
                                 "THEN dev_browser_session.last_capture_path ELSE excluded.last_capture_path END,\n"
                                 "  last_error=excluded.last_error,\n"
                                 "  updated_at=excluded.updated_at;"),
                  { QStringLiteral("browser:") + session.projectId, session.projectId, session.title, session.url,
                    session.engine, session.status, session.lastCapturePath, session.lastError, now, now }))
        return m_db.failure(QStringLiteral("Saving the browser session"));
    return {};
}

namespace {
// The WHERE of a module's rows, of the context when given, and its values.
std::pair<QString, QList<DbValue>> scopeOf(const QString& module, const std::optional<QString>& contextId)
{
    QList<DbValue> values { module.toLower() };
    if (contextId)
        values << *contextId;
    return { QStringLiteral(" WHERE module=?") + (contextId ? QStringLiteral(" AND context_id=?") : QString()) + u';',
             values };
}
} // namespace

void DevQueries::countDevWorkItems(const QString& module, const std::optional<QString>& contextId,
                                   const QList<QStringList>& laneStatuses, DevWorkCounts& counts)
{
    counts.lanes = QList<int>(laneStatuses.size(), 0);
    if (!m_db.tableExists(QStringLiteral("work_item")))
        return;
    const auto [where, scope] = scopeOf(module, contextId);
    // One walk through the rows; the tests are those of the loaded rows' (DevWorkspaceReader), "block" and the
    // sources' words found as SqlWordTest finds them.
    QString lanes;
    QList<DbValue> values;
    for (const QStringList& statuses : laneStatuses) {
        QStringList marks;
        for (const QString& status : statuses) {
            marks << QStringLiteral("?");
            values << status;
        }
        lanes += QStringLiteral(", COALESCE(SUM(COALESCE(status,'') IN (%1)),0)").arg(marks.join(u','));
    }
    const std::optional<QList<int>> row = m_db.selectOne(
        QStringLiteral("SELECT COALESCE(SUM(COALESCE(status,'')!='done'),0),\n"
                       "  COALESCE(SUM(kind='bug' AND COALESCE(status,'')!='done'),0),\n"
                       "  COALESCE(SUM(status='blocked' OR (priority='high' AND holds_word('block', summary))),0),\n"
                       "  COALESCE(SUM(holds_word('terminal', source)),0), "
                       "COALESCE(SUM(holds_word('browser', source)),0)%1\nFROM work_item")
                .arg(lanes)
            + where,
        values + scope, [count = 5 + laneStatuses.size()](const Statement& statement) {
            QList<int> read;
            for (int column = 0; column < count; ++column)
                read << statement.int32(column);
            return read;
        });
    if (!row)
        return;
    counts.open = row->at(0);
    counts.bugs = row->at(1);
    counts.blocked = row->at(2);
    counts.terminal = row->at(3);
    counts.browser = row->at(4);
    counts.lanes = row->mid(5);
}

void DevQueries::countDevMemory(const QString& module, const std::optional<QString>& contextId, DevWorkCounts& counts)
{
    if (!m_db.tableExists(QStringLiteral("work_memory")))
        return;
    const auto [where, scope] = scopeOf(module, contextId);
    const auto memory = m_db.selectOne(
        QStringLiteral("SELECT COALESCE(SUM(status='approved'),0), COALESCE(SUM(status IS NOT 'approved'),0), "
                       "COUNT(DISTINCT COALESCE(source,'')) FROM work_memory")
            + where,
        scope, [](const Statement& row) {
            return std::tuple { row.int32(0), row.int32(1), row.int32(2) };
        });
    std::tie(counts.approvedMemory, counts.otherMemory, counts.memorySources) = memory.value_or(std::tuple { 0, 0, 0 });
}
