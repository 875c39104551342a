#pragma once

#include "base/Result.h"
#include "base/WorkerRead.h"
#include "db/DigestRows.h"
#include "db/WorkRows.h"
#include "menubar/MenuBarAssistant.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class ApprovalsStore;
class DraftDispatcher;
class LocalDB;
class MenuBarPanelState;

// The Now tab's database state and the inbox glance's actions. The today digest, the work agents, the sync rows and
// the three glance conversations are read together on a worker with their own connection when the tab asks (on
// show, on the panel's tick, when a store changes); bursts of asks become one read and the newest read wins. A reply
// draft for a glance row is made by the assistant and queued as a pending draft of that row's own conversation, for
// approval; one draft runs at a time. The GUI thread only.
class NowTabController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int glanceLimit = 3;
    static constexpr int agentLimit = 6;
    static constexpr int threadLimit = 1000;
    static inline const QString draftSource = QStringLiteral("ai-menubar");
    static inline const QString draftStyle = QStringLiteral("Warm, concise, grounded, natural");

    NowTabController(LocalDB* db, DraftDispatcher* dispatcher, ApprovalsStore* approvals, MenuBarPanelState& state,
                     MenuBarAssistant assistant, QObject* parent = nullptr);

    // Asks for a read; coalesced with other asks of the same turn of the event loop.
    void refresh();

    const TodayDigest& digest() const { return m_digest; }
    const QList<WorkAgentRecord>& agents() const { return m_agents; }
    const QList<SyncHealthRow>& syncRows() const { return m_syncRows; }
    const QList<InboxGlanceRow>& glanceRows() const { return m_glanceRows; }
    // A sync row's error tells that the web session expired (a 401, or "session expired" in any case).
    bool sessionExpired() const;

    const std::optional<QString>& draftingGlanceId() const { return m_draftingGlanceId; }
    const std::optional<QString>& glanceNotice() const { return m_glanceNotice; }

    // The main window on the inbox with the contact's conversation selected; nothing without a contact. The shell
    // turns to the inbox on the notification, which also stores the choice.
    static void openConversation(const QString& contactId, const std::function<void()>& openMainWindow);
    // Starts a reply draft for the row; returns at once. A queued draft switches the panel to Approvals.
    void aiDraftReply(const InboxGlanceRow& row);

signals:
    // The digest, agents, sync rows or glance rows changed.
    void changed();
    void glanceChanged();

private:
    struct Read;
    struct ThreadRead;

    void startRead();
    void draftFromThread(const InboxGlanceRow& row, const ThreadRead& thread);
    // After the drafted reply was queued, or could not be.
    void draftQueued(const Result<void>& queued);
    void finishDraft(const std::optional<QString>& notice);

    LocalDB* m_db;
    QPointer<DraftDispatcher> m_dispatcher;
    QPointer<ApprovalsStore> m_approvals;
    MenuBarPanelState& m_state;
    MenuBarAssistant m_assistant;
    QString m_path;
    QTimer m_coalesce;
    WorkerRead m_read { this };
    TodayDigest m_digest;
    QList<WorkAgentRecord> m_agents;
    QList<SyncHealthRow> m_syncRows;
    QList<InboxGlanceRow> m_glanceRows;
    std::optional<QString> m_draftingGlanceId;
    std::optional<QString> m_glanceNotice;
};
