#include "db/OpsQueries.h"
#include "base/AppPaths.h"
#include "base/InternetDateTime.h"

#include "db/LocalDB.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

namespace {
const QString mirrorFileName = QStringLiteral("PROJECT.md");
const QString mirrorLogHeading = QStringLiteral("## Log");

QString lowerUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString trimLineBreaks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isLineBreak(text.at(start)))
        ++start;
    while (end > start && isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The folder that holds PROJECT.md. Only an explicit control folder, the user's own choice, may point anywhere; a
// slug (typed, or written by an agent) must name a single folder below the projects folder.
std::optional<QString> mirrorFolder(const QString& controlDir, const QString& slug)
{
    if (!controlDir.isEmpty())
        return AppPaths::expandHome(controlDir);
    if (slug.contains(QLatin1Char('/')) || slug.contains(QChar(0)) || slug == QStringLiteral(".")
        || slug == QStringLiteral(".."))
        return std::nullopt;
    return QDir::homePath() + QStringLiteral("/qorv/state/projects/") + slug;
}

struct ProjectSummary
{
    QString slug;
    QString name;
    QString goal;
    QString status;
    QString category;
    QString controlDir;
    QString repoPath;
    QString execHost;
};

// Rewrites the summary whole; only the text below "## Log" survives, since agents append their notes there.
void writeProjectMirror(const ProjectSummary& project)
{
    const std::optional<QString> folder = mirrorFolder(project.controlDir, project.slug);
    if (!folder) {
        qWarning().noquote() << "LocalDB project mirror error: the slug" << project.slug
                             << "does not name a single folder";
        return;
    }
    if (!QDir().mkpath(*folder)) {
        qWarning().noquote() << "LocalDB project mirror error: cannot create the folder" << *folder;
        return;
    }
    const QString path = QDir(*folder).filePath(mirrorFileName);

    QString keptLog;
    QFile old(path);
    if (old.open(QIODevice::ReadOnly)) {
        const QString content = QString::fromUtf8(old.readAll());
        const qsizetype heading = content.indexOf(mirrorLogHeading);
        if (heading >= 0)
            keptLog = trimLineBreaks(content.mid(heading + mirrorLogHeading.size()));
    }

    const QStringList lines {
        QStringLiteral("# ") + project.name + QStringLiteral(" (") + project.slug + QStringLiteral(")"),
        QString(),
        QStringLiteral("- **Goal:** ") + (project.goal.isEmpty() ? QStringLiteral("(set me)") : project.goal),
        QStringLiteral("- **Status:** ") + project.status,
        QStringLiteral("- **Category:** ") + (project.category.isEmpty() ? QStringLiteral("-") : project.category),
        QStringLiteral("- **Exec host:** ") + project.execHost,
        QStringLiteral("- **Repo:** ") + (project.repoPath.isEmpty() ? QStringLiteral("-") : project.repoPath),
        QString(),
        mirrorLogHeading,
        keptLog,
    };

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "LocalDB project mirror error:" << file.errorString();
        return;
    }
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    if (!file.commit())
        qWarning().noquote() << "LocalDB project mirror error:" << file.errorString();
}
} // namespace

void OpsQueries::touchOpsProject(const QString& projectId, const QString& at)
{
    if (!m_db.run(QStringLiteral("UPDATE project SET updated_at=? WHERE id=?;"), { at, projectId }))
        logFailure("OpsQueries.touchOpsProject", m_db.failure(QStringLiteral("Stamping the project")).message);
}

OpsQueries::OpsTabLiveness OpsQueries::opsTabLiveness(const QString& heartbeat, int intervalSec) const
{
    if (heartbeat.isEmpty())
        return {};
    const std::optional<qint64> beat = parseInternetDateTime(heartbeat);
    if (!beat)
        return {};
    // Truncated toward zero, as a whole number of seconds.
    const qint64 age = (m_db.nowMs() - *beat) / 1000;
    const qint64 threshold = 2 * qint64(std::max(intervalSec, 30));
    return { std::max<qint64>(age, 0), age <= threshold };
}

QList<OpsTabRow> OpsQueries::fetchOpsTabs(const std::optional<QString>& projectId)
{
    // The list joins the projects for their slugs.
    if (!m_db.tableExists(QStringLiteral("tab")) || !m_db.tableExists(QStringLiteral("project")))
        return {};
    return m_db.select(
        QStringLiteral("SELECT t.id, COALESCE(t.current_project_id,''), COALESCE(p.slug,''), t.name, t.role, "
                       "t.status, COALESCE(t.pid,0), COALESCE(t.cwd,''), COALESCE(t.model,''),\n"
                       "       COALESCE(t.interval_sec,600), COALESCE(t.heartbeat_at,''), "
                       "COALESCE(t.current_task,'')\n"
                       "FROM tab t LEFT JOIN project p ON p.id=t.current_project_id\n"
                       "WHERE (? IS NULL OR t.current_project_id=?)\n"
                       "ORDER BY t.created_at DESC;"),
        { projectId, projectId }, [this](const Statement& row) {
            const OpsTabLiveness liveness = opsTabLiveness(row.text(10), row.int32(9));
            return OpsTabRow { row.text(0),  row.text(1),  row.text(2),       row.text(3),    row.text(4),
                               row.text(5),  row.int32(6), row.text(7),       row.text(8),    row.int32(9),
                               row.text(10), row.text(11), liveness.staleSec, liveness.isLive };
        });
}

QList<OpsProjectRow> OpsQueries::fetchOpsProjects()
{
    for (const char* table : { "project", "tab", "update", "ask" }) {
        if (!m_db.tableExists(QString::fromLatin1(table)))
            return {};
    }
    QList<OpsProjectRow> projects = m_db.select(
        QStringLiteral("SELECT p.id, p.slug, p.name, COALESCE(p.goal,''), p.status, COALESCE(p.priority,3), "
                       "COALESCE(p.category,''), p.control_dir, COALESCE(p.repo_path,''), p.exec_host, p.updated_at,\n"
                       "       (SELECT COUNT(*) FROM ask a WHERE a.project_id=p.id AND a.status='open'),\n"
                       "       COALESCE(u.kind,''), COALESCE(u.body,''), COALESCE(u.ts,'')\n"
                       "FROM project p\n"
                       // One newest update per project, so its kind, body and time come from the same row.
                       "LEFT JOIN \"update\" u ON u.id=(SELECT u2.id FROM \"update\" u2 WHERE u2.project_id=p.id "
                       "ORDER BY u2.ts DESC, u2.rowid DESC LIMIT 1)\n"
                       // A time SQLite cannot read is unknown and goes after every known one, not first by its
                       // letters.
                       "ORDER BY COALESCE(p.priority,3) ASC, julianday(p.updated_at) IS NULL, p.updated_at DESC;"),
        {}, [](const Statement& row) {
            OpsProjectRow project;
            project.id = row.text(0);
            project.slug = row.text(1);
            project.name = row.text(2);
            project.goal = row.text(3);
            project.status = row.text(4);
            project.priority = row.int32(5);
            project.category = row.text(6);
            project.controlDir = row.text(7);
            project.repoPath = row.text(8);
            project.execHost = row.text(9);
            project.updatedAt = row.text(10);
            project.openAsks = row.int32(11);
            project.latestKind = row.text(12);
            project.latestBody = row.text(13);
            project.latestAt = row.text(14);
            return project;
        });
    if (projects.isEmpty())
        return projects;

    QHash<QString, std::pair<int, int>> tabCounts; // live, down
    for (const OpsTabRow& tab : fetchOpsTabs(std::nullopt)) {
        std::pair<int, int>& counts = tabCounts[tab.projectId];
        ++(tab.isLive ? counts.first : counts.second);
    }
    for (OpsProjectRow& project : projects) {
        const std::pair<int, int> counts = tabCounts.value(project.id);
        project.liveTabs = counts.first;
        project.downTabs = counts.second;
    }
    return projects;
}

QList<OpsUpdateRow> OpsQueries::fetchOpsUpdates(const std::optional<QString>& projectId, int limit)
{
    if (!m_db.tableExists(QStringLiteral("update")) || !m_db.tableExists(QStringLiteral("project")))
        return {};
    return m_db.select(QStringLiteral("SELECT u.id, COALESCE(p.slug,''), COALESCE(u.tab_id,''), u.ts, u.kind, u.body\n"
                                      "FROM \"update\" u JOIN project p ON p.id=u.project_id\n"
                                      "WHERE (? IS NULL OR u.project_id=?)\n"
                                      "ORDER BY julianday(u.ts) IS NULL, u.ts DESC\n"
                                      "LIMIT ?;"),
                       { projectId, projectId, limit }, [](const Statement& row) {
                           return OpsUpdateRow { row.text(0), row.text(1), row.text(2),
                                                 row.text(3), row.text(4), row.text(5) };
                       });
}

std::optional<QString> OpsQueries::resolveOpsProjectId(const std::optional<QString>& slug)
{
    if (!slug)
        return std::nullopt;
    // Qt's white space is Unicode's White_Space: blanks and line breaks alike.
    const QString trimmed = slug->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return m_db.scalar(QStringLiteral("SELECT id FROM project WHERE slug=? LIMIT 1;"), { trimmed });
}

Result<QString> OpsQueries::upsertOpsProject(const std::optional<QString>& id, const QString& slug, const QString& name,
                                             const QString& goal, const QString& status, int priority,
                                             const QString& category, const QString& controlDir,
                                             const QString& repoPath, const QString& execHost)
{
    const QString action = QStringLiteral("Saving the project");
    if (!m_db.tableExists(QStringLiteral("project")))
        return Failure { action + QStringLiteral(" failed: the project table is missing") };
    const QString trimmedSlug = slug.trimmed();
    const QString trimmedName = name.trimmed();
    if (trimmedSlug.isEmpty() || trimmedName.isEmpty())
        return Failure { action + QStringLiteral(" failed: the slug or the name is blank") };
    const QString now = m_db.isoNow();

    // Look-up and write in one transaction, so a project another process adds in between cannot turn the insert
    // into a failure.
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    std::optional<QString> existing;
    if (id && !id->isEmpty())
        existing = m_db.scalar(QStringLiteral("SELECT id FROM project WHERE id=? LIMIT 1;"), { *id });
    if (!existing)
        existing = m_db.scalar(QStringLiteral("SELECT id FROM project WHERE slug=? LIMIT 1;"), { trimmedSlug });

    QString resultId;
    bool written = false;
    if (existing) {
        resultId = *existing;
        written
            = m_db.run(QStringLiteral("UPDATE project SET slug=?, name=?, goal=?, status=?, priority=?, category=?, "
                                      "control_dir=?, repo_path=?, exec_host=?, updated_at=? WHERE id=?;"),
                       { trimmedSlug, trimmedName, goal, status, priority, category, controlDir, repoPath, execHost,
                         now, resultId });
    } else {
        resultId = id && !id->isEmpty() ? *id : QStringLiteral("pj:") + lowerUuid();
        written = m_db.run(QStringLiteral("INSERT INTO project(id, slug, name, goal, status, priority, category, "
                                          "control_dir, repo_path, exec_host, created_at, updated_at) "
                                          "VALUES(?,?,?,?,?,?,?,?,?,?,?,?);"),
                           { resultId, trimmedSlug, trimmedName, goal, status, priority, category, controlDir, repoPath,
                             execHost, now, now });
    }
    // The editor selects the returned id: an id whose row was never stored would select nothing.
    if (!written || !transaction.commit())
        return m_db.failure(action);
    return resultId;
}

void OpsQueries::writeOpsProjectMirror(const QString& projectId)
{
    if (!m_db.tableExists(QStringLiteral("project")))
        return;
    const std::optional<ProjectSummary> project = m_db.selectOne(
        QStringLiteral("SELECT slug, name, goal, status, category, control_dir, repo_path, exec_host FROM project "
                       "WHERE id=?;"),
        { projectId }, [](const Statement& row) {
            return ProjectSummary { row.text(0), row.text(1), row.text(2), row.text(3),
                                    row.text(4), row.text(5), row.text(6), row.text(7) };
        });
    if (project)
        writeProjectMirror(*project);
}

namespace {
const QString askColumns = QStringLiteral(
    "SELECT a.id, COALESCE(a.project_id,''), COALESCE(p.slug,''), COALESCE(a.tab_id,''), a.ts, a.question, "
    "a.urgency, a.status,\n"
    "       COALESCE(a.answer,''), COALESCE(a.answered_by,''), COALESCE(a.answered_at,'')\n"
    "FROM ask a LEFT JOIN project p ON p.id=a.project_id\n");

// Open asks first, by urgency, then the newest.
const QString askOrder
    = QStringLiteral("ORDER BY CASE a.status WHEN 'open' THEN 0 ELSE 1 END,\n"
                     "         CASE a.urgency WHEN 'high' THEN 0 WHEN 'normal' THEN 1 ELSE 2 END,\n"
                     "         julianday(COALESCE(a.answered_at, a.ts)) IS NULL, COALESCE(a.answered_at, a.ts) DESC\n"
                     "LIMIT ?;");

OpsAskRow readAsk(const Statement& row)
{
    return OpsAskRow { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5),
                       row.text(6), row.text(7), row.text(8), row.text(9), row.text(10) };
}

std::optional<QString> nonEmpty(const std::optional<QString>& id)
{
    return id && !id->isEmpty() ? id : std::nullopt;
}
} // namespace

QList<OpsAskRow> OpsQueries::fetchOpsAsks(const std::optional<QString>& projectId, bool includeAnswered, int limit)
{
    // The list joins the projects for their slugs.
    if (!m_db.tableExists(QStringLiteral("ask")) || !m_db.tableExists(QStringLiteral("project")))
        return {};
    return m_db.select(askColumns + QStringLiteral("WHERE (? IS NULL OR a.project_id=?) AND (?=1 OR a.status='open')\n")
                           + askOrder,
                       { projectId, projectId, includeAnswered ? 1 : 0, limit }, readAsk);
}

QList<OpsAskRow> OpsQueries::fetchOpsAsksOfProject(const QString& projectSlug, int limit)
{
    if (!m_db.tableExists(QStringLiteral("ask")) || !m_db.tableExists(QStringLiteral("project")))
        return {};
    return m_db.select(askColumns + QStringLiteral("WHERE COALESCE(p.slug,'') IN ('', ?)\n") + askOrder,
                       { projectSlug, limit }, readAsk);
}

int OpsQueries::countOpenOpsAsks(Qt::CaseSensitivity statusCase)
{
    if (!m_db.tableExists(QStringLiteral("ask")))
        return 0;
    return m_db
        .scalar(statusCase == Qt::CaseSensitive
                    ? QStringLiteral("SELECT COUNT(*) FROM ask WHERE status='open';")
                    : QStringLiteral("SELECT COUNT(*) FROM ask WHERE lower(status)='open';"),
                {})
        .value_or(QString())
        .toInt();
}

OpsAskCounts OpsQueries::countOpsAsksOfProject(const QString& projectSlug)
{
    if (!m_db.tableExists(QStringLiteral("ask")) || !m_db.tableExists(QStringLiteral("project")))
        return {};
    return m_db
        .selectOne(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(lower(a.status)='open'),0)\n"
                                  "FROM ask a LEFT JOIN project p ON p.id=a.project_id\n"
                                  "WHERE COALESCE(p.slug,'') IN ('', ?);"),
                   { projectSlug },
                   [](const Statement& row) {
                       return OpsAskCounts { row.int32(0), row.int32(1) };
                   })
        .value_or(OpsAskCounts {});
}

std::optional<OpsAskRow> OpsQueries::fetchOpsAsk(const QString& id)
{
    return m_db.selectOne(askColumns + QStringLiteral("WHERE a.id=?;"), { id }, readAsk);
}

Result<OpsAskRow> OpsQueries::createOpsAsk(const std::optional<QString>& projectId, const std::optional<QString>& tabId,
                                           const QString& projectSlug, const QString& question, const QString& urgency)
{
    const QString action = QStringLiteral("Saving the ask");
    if (!m_db.tableExists(QStringLiteral("ask")))
        return Failure { action + QStringLiteral(" failed: the ask table is missing") };
    const QString trimmedQuestion = question.trimmed();
    if (trimmedQuestion.isEmpty())
        return Failure { action + QStringLiteral(" failed: the question is blank") };
    const std::optional<QString> project = nonEmpty(projectId) ? projectId : resolveOpsProjectId(projectSlug);
    const QString now = m_db.isoNow();
    const QString id = QStringLiteral("ask:swift:") + lowerUuid();
    if (!m_db.run(QStringLiteral("INSERT INTO ask(id, project_id, tab_id, ts, question, urgency, status) "
                                 "VALUES(?,?,?,?,?,?,'open');"),
                  { id, project, nonEmpty(tabId), now, trimmedQuestion, urgency }))
        return m_db.failure(action);
    if (project)
        touchOpsProject(*project, now);
    // Read back by id: behind many other open asks the new one may not be among the first rows of a listing. The ask
    // is stored even when the read-back fails, so that is no failure (a retry would store it twice).
    return fetchOpsAsk(id).value_or(OpsAskRow { id,
                                                project.value_or(QString()),
                                                projectSlug,
                                                nonEmpty(tabId).value_or(QString()),
                                                now,
                                                trimmedQuestion,
                                                urgency,
                                                QStringLiteral("open"),
                                                {},
                                                {},
                                                {} });
}

Result<OpsAskRow> OpsQueries::answerOpsAsk(const QString& askId, const QString& answer, const QString& answeredBy)
{
    const QString action = QStringLiteral("Saving the answer");
    if (!m_db.tableExists(QStringLiteral("ask")))
        return Failure { action + QStringLiteral(" failed: the ask table is missing") };
    const QString id = askId.trimmed();
    const QString trimmedAnswer = answer.trimmed();
    if (trimmedAnswer.isEmpty())
        return Failure { action + QStringLiteral(" failed: the answer is blank") };
    const QString now = m_db.isoNow();
    const LocalDB::WriteResult answered = m_db.write(
        QStringLiteral("UPDATE ask SET status='answered', answer=?, answered_by=?, answered_at=? WHERE id=?;"),
        { trimmedAnswer, answeredBy, now, id });
    if (!answered.ok())
        return m_db.failure(action);
    if (answered.changes == 0)
        return Failure { action + QStringLiteral(" failed: the ask is no longer stored") };
    const QString project = m_db.scalar(QStringLiteral("SELECT COALESCE(project_id,'') FROM ask WHERE id=?;"), { id })
                                .value_or(QString());
    if (!project.isEmpty())
        touchOpsProject(project, now);
    if (std::optional<OpsAskRow> row = fetchOpsAsk(id))
        return *row;
    return OpsAskRow { id, project, {}, {}, {}, {}, {}, QStringLiteral("answered"), trimmedAnswer, answeredBy, now };
}

Result<QString> OpsQueries::createOpsOrder(const std::optional<QString>& projectId,
                                           const std::optional<QString>& targetTabId, const QString& body,
                                           const std::optional<QString>& fromTabId)
{
    const QString action = QStringLiteral("Saving the order");
    if (!m_db.tableExists(QStringLiteral("message")))
        return Failure { action + QStringLiteral(" failed: the message table is missing") };
    const QString trimmedBody = body.trimmed();
    if (trimmedBody.isEmpty())
        return Failure { action + QStringLiteral(" failed: the message is blank") };
    const QString now = m_db.isoNow();
    const QString id = QStringLiteral("msg:swift:") + lowerUuid();
    const std::optional<QString> project = nonEmpty(projectId);
    if (!m_db.run(QStringLiteral("INSERT INTO message(id, from_tab_id, to_tab_id, project_id, ts, body, status) "
                                 "VALUES(?,?,?,?,?,?,'pending');"),
                  { id, nonEmpty(fromTabId), nonEmpty(targetTabId), project, now, trimmedBody }))
        return m_db.failure(action);
    if (project)
        touchOpsProject(*project, now);
    // The insert succeeded, so the order is stored: a failed read-back is no failure (a retry would queue it twice).
    return id;
}
