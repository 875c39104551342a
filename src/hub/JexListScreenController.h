#pragma once

#include "base/WorkerRead.h"
#include "db/WorkRows.h"
#include "hub/JexListRow.h"

#include <QList>
#include <QObject>
#include <QString>

class DraftDispatcher;
class EngineManager;
class LocalDB;

// What the hub's three list modules (Flows, Agents, Knowledge) share: the search text, the refresh token, reads of
// the work tables on a worker (the newest read wins), a header, three figures, lists of rows or a grid of agents, and
// one create action. A module reads again after its action, whenever the engine manager reports a change and each
// time it comes back on screen, since other programs write the tables without a word.
//
// Contract: GUI thread. Rows are read on a worker with a connection of its own, so nothing on the GUI thread grows
// with the tables. The search is part of the read: a change of it reads again, and the rows, counts and texts shown
// are those of the newest read that arrived, while the search keeps what the user typed. A create action is one press
// on the application's connection (LocalDB::Press); a failed write is reported in errorText() until the next create
// succeeds.
class JexListScreenController : public QObject
{
    Q_OBJECT

public:
    struct Header
    {
        QString title;
        QString count;
        QString placeholder;
        QString actionTitle;
        QString actionIcon;
    };

    // The module every row of the hub belongs to.
    static inline const QString module = QStringLiteral("jex");

    // What the user typed, as typed.
    const QString& search() const { return m_search; }
    // Keeps the text and reads again with it.
    void setSearch(const QString& search);
    int refreshToken() const { return m_refreshToken; }
    // True once the first read arrived.
    bool loaded() const { return m_loaded; }
    const QString& errorText() const { return m_errorText; }
    void dismissError();

    virtual Header header() const = 0;
    virtual QList<JexFigure> figures() const = 0;
    virtual QList<JexRecordListData> lists() const { return {}; }
    // The Agents module shows a grid of agent cards instead of lists.
    virtual bool showsAgentGrid() const { return false; }
    virtual QList<WorkAgentRecord> gridAgents() const { return {}; }
    virtual QString gridEmptyText() const { return {}; }
    // The header's action.
    virtual void create() = 0;

    // Reads the rows again.
    void refresh();
    // The module went off screen, or came back: coming back after a hidden spell reads the rows again. A module counts
    // as on screen from its making, which reads them first.
    void appeared();
    void disappeared() { m_hidden = true; }

signals:
    // Rows, search or error changed: the view redraws.
    void changed();

protected:
    JexListScreenController(LocalDB& db, QString dbPath, EngineManager* engine, DraftDispatcher* dispatcher,
                            QObject* parent);

    // Starts the module's read through readOnWorker(slot, path, ...) for `search` (the search text trimmed and
    // lower-cased, empty for every row), handing the result to its own member and calling loadedRows(search).
    virtual void startRead(WorkerRead& slot, const QString& path, const QString& search) = 0;
    void loadedRows(const QString& search);
    // The rows shown were read for a search: an empty list matched none, rather than having none at all.
    bool searched() const { return !m_shownSearch.isEmpty(); }
    LocalDB& db() { return m_db; }
    // After every create action, whatever it wrote: shows its failure (none clears the last one), counts the action
    // and reads again.
    void finishCreate(const QString& error = QString());

private:
    LocalDB& m_db;
    QString m_dbPath;
    WorkerRead m_read { this };
    QString m_search;
    // The search the rows shown were read for.
    QString m_shownSearch;
    QString m_errorText;
    int m_refreshToken = 0;
    bool m_loaded = false;
    bool m_refreshScheduled = false;
    bool m_hidden = false;
};
