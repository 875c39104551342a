#include "db/DevQueries.h"

#include "db/LocalDB.h"

#include <QStringList>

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
