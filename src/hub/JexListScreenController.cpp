#include "hub/JexListScreenController.h"

#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"

#include <utility>

JexListScreenController::JexListScreenController(LocalDB& db, QString dbPath, EngineManager* engine,
                                                 DraftDispatcher* dispatcher, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_dbPath(std::move(dbPath))
{
    // A burst of engine changes becomes one read.
    const auto schedule = [this] {
        if (m_refreshScheduled)
            return;
        m_refreshScheduled = true;
        QMetaObject::invokeMethod(this, &JexListScreenController::refresh, Qt::QueuedConnection);
    };
    if (engine) {
        connect(engine, &EngineManager::inboxRevisionChanged, this, schedule);
        connect(engine, &EngineManager::runtimeChanged, this, schedule);
    }
    if (dispatcher)
        connect(dispatcher, &DraftDispatcher::pendingDraftsChanged, this, schedule);
}

void JexListScreenController::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    m_search = search;
    refresh();
}

void JexListScreenController::dismissError()
{
    if (m_errorText.isEmpty())
        return;
    m_errorText.clear();
    emit changed();
}

void JexListScreenController::refresh()
{
    m_refreshScheduled = false;
    startRead(m_read, m_dbPath, m_search.trimmed().toLower());
}

void JexListScreenController::appeared()
{
    if (std::exchange(m_hidden, false))
        refresh();
}

void JexListScreenController::loadedRows(const QString& search)
{
    m_loaded = true;
    m_shownSearch = search;
    emit changed();
}

void JexListScreenController::finishCreate(const QString& error)
{
    if (!error.isEmpty())
        qWarning("JexHub.create: %s", qPrintable(error));
    // The message is the create action's: the next one that succeeds takes it away.
    if (error != m_errorText) {
        m_errorText = error;
        emit changed();
    }
    ++m_refreshToken;
    refresh();
}
