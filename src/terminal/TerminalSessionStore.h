#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class JexTerminalSession;
class LocalProcessTerminal;

// The application's local shells for the whole run, kept under the key of the screen that opened them (the assistant
// hub's terminal panel, each work console, each developer workspace), so that a screen built again takes its own
// back with their shells, screens and scroll-back as they were, and the session it had selected. The screens list,
// select and close; a session ends only when it is closed or the store goes with the application. A shell that exits
// by itself keeps its session and its last screen (Enter starts it again).
//
// Contract: GUI thread. An owner sees only the sessions added under its own key. Selections are kept per owner and
// group (a developer workspace remembers one per project; other owners use none).
class TerminalSessionStore final : public QObject
{
    Q_OBJECT

public:
    enum class Place { First, Last };

    explicit TerminalSessionStore(QObject* parent = nullptr);
    ~TerminalSessionStore() override;

    // The owner's sessions, in the order they were placed.
    QList<JexTerminalSession*> sessions(const QString& owner) const;
    // Takes the session into the owner's list, first or last. Its shell starts when it is first shown or typed into.
    JexTerminalSession* add(const QString& owner, std::unique_ptr<JexTerminalSession> session, Place place);
    // Ends the session's shell and drops it from the owner's list; false when the owner has no such session.
    bool close(const QString& owner, const QString& sessionId);

    // The session last selected by the owner in `group`; none when none was, or when it was closed since.
    std::optional<QString> selectedSession(const QString& owner, const std::optional<QString>& group = {}) const;
    void setSelectedSession(const QString& owner, const std::optional<QString>& group,
                            const std::optional<QString>& sessionId);

    // The owner's one plain terminal (no session, no transcript), with its shell started in the default folder on the
    // first call; the same terminal after that.
    LocalProcessTerminal* terminal(const QString& owner);

signals:
    // A session was added to the owner's list or closed.
    void sessionsChanged(const QString& owner);

private:
    struct Owner
    {
        QList<JexTerminalSession*> sessions;
        std::map<std::optional<QString>, QString> selected;
        std::unique_ptr<LocalProcessTerminal> terminal;
    };

    std::map<QString, Owner> m_owners;
};
