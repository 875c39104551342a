#include "terminal/TerminalSessionStore.h"

#include "terminal/JexTermFactory.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"

#include <algorithm>

TerminalSessionStore::TerminalSessionStore(QObject* parent)
    : QObject(parent)
{
}

// The sessions are children: their shells end with the store, the terminals with their owners' entries.
TerminalSessionStore::~TerminalSessionStore() = default;

QList<JexTerminalSession*> TerminalSessionStore::sessions(const QString& owner) const
{
    const auto found = m_owners.find(owner);
    return found == m_owners.end() ? QList<JexTerminalSession*>() : found->second.sessions;
}

JexTerminalSession* TerminalSessionStore::add(const QString& owner, std::unique_ptr<JexTerminalSession> session,
                                              Place place)
{
    JexTerminalSession* added = session.release();
    added->setParent(this);
    QList<JexTerminalSession*>& list = m_owners[owner].sessions;
    if (place == Place::First)
        list.prepend(added);
    else
        list.append(added);
    qInfo("TerminalSessionStore.add: %s now has %lld sessions", qPrintable(owner), qlonglong(list.size()));
    emit sessionsChanged(owner);
    return added;
}

bool TerminalSessionStore::close(const QString& owner, const QString& sessionId)
{
    const auto found = m_owners.find(owner);
    if (found == m_owners.end())
        return false;
    QList<JexTerminalSession*>& list = found->second.sessions;
    const auto session
        = std::find_if(list.begin(), list.end(), [&](JexTerminalSession* s) { return s->id() == sessionId; });
    if (session == list.end())
        return false;
    JexTerminalSession* closing = *session;
    list.erase(session);
    std::erase_if(found->second.selected, [&](const auto& entry) { return entry.second == sessionId; });
    closing->terminate();
    // A view may still point at it; it goes at the next turn of the event loop.
    closing->deleteLater();
    emit sessionsChanged(owner);
    return true;
}

std::optional<QString> TerminalSessionStore::selectedSession(const QString& owner,
                                                             const std::optional<QString>& group) const
{
    const auto found = m_owners.find(owner);
    if (found == m_owners.end())
        return std::nullopt;
    const auto selected = found->second.selected.find(group);
    if (selected == found->second.selected.end())
        return std::nullopt;
    return selected->second;
}

void TerminalSessionStore::setSelectedSession(const QString& owner, const std::optional<QString>& group,
                                              const std::optional<QString>& sessionId)
{
    std::map<std::optional<QString>, QString>& selected = m_owners[owner].selected;
    if (sessionId)
        selected[group] = *sessionId;
    else
        selected.erase(group);
}

LocalProcessTerminal* TerminalSessionStore::terminal(const QString& owner)
{
    std::unique_ptr<LocalProcessTerminal>& terminal = m_owners[owner].terminal;
    if (!terminal)
        terminal = JexTermFactory::makeTerminal(std::nullopt, nullptr);
    return terminal.get();
}
