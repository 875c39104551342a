#pragma once

#include "base/Result.h"
#include "base/Scheduler.h"
#include "db/WorkRows.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class CallRecorder;
class DraftDispatcher;
class LocalDB;
class Notifier;
class QTimer;

// The gate for what the system prepared on the user's behalf: outbound drafts pending or failed, CRM update
// proposals from recorded calls, and decisions proposed by agents. Every five seconds it re-reads them and announces
// each item it has not seen before; it carries out the user's approve and reject from a notification's buttons or
// from the tray's Approvals tab. Every move is made only from a status that allows it, so a click on an item that no
// longer waits changes nothing and says nothing. The GUI thread only.
class ApprovalsStore final : public QObject
{
    Q_OBJECT

public:
    static constexpr int refreshIntervalMs = 5000;
    // The undo window the tray's Approvals tab gives a draft approval.
    static constexpr qint64 trayUndoWindowMs = 5000;
    static constexpr int draftLimit = 50;
    static constexpr int decisionLimit = 50;
    // Recorded as the decider of agent decisions.
    static inline const QString decider = QStringLiteral("Remy");

    // `db` is the application's connection. `notifier` may be absent (tests): nothing is announced. The undo
    // windows run on `scheduler`.
    explicit ApprovalsStore(LocalDB& db, Notifier* notifier = nullptr, Scheduler& scheduler = Scheduler::system(),
                            QObject* parent = nullptr);

    // Agent decisions waiting, as last read.
    const QList<WorkDecisionRecord>& decisions() const { return m_decisions; }
    // Drafts whose approval waits in its undo window.
    QSet<QString> armedDrafts() const;

    // Both are held weakly. Refreshes at once (items already waiting are never announced), then every five
    // seconds; a second call replaces the timer and the notification observer instead of adding more.
    void attach(DraftDispatcher* dispatcher, CallRecorder* calls);
    void refresh();

    // Approves the draft once `undoWindowMs` has passed, unless the approval is cancelled or the draft rejected
    // meanwhile. A second call while the first waits changes nothing.
    void approveDraft(const QString& id, qint64 undoWindowMs);
    // The Undo of the tray: the draft stays as it is.
    void cancelApproval(const QString& id);
    void rejectDraft(const QString& id);
    // `status` is "approved" or "rejected"; `action` ("approve" or "reject") words the failure notice.
    void setDecisionStatus(const QString& id, const QString& status, const QString& action);
    // Stores the edited text, trimmed; text made only of white space is not saved. The failure of a write that did
    // not happen, for the tab to keep the edit and say why; a draft no longer pending or failed takes no text and is
    // no failure.
    [[nodiscard]] Result<void> saveDraftBody(const QString& id, const QString& body);
    void applyProposal(const QString& id);
    void rejectProposal(const QString& id);

signals:
    void decisionsChanged();
    void armedDraftsChanged();
    // A press did nothing, with the reason in a user's words ("Deciding the decision failed: ..."). Told besides the
    // notification, so that the place the user pressed can say it too.
    void actionFailed(const QString& message);

private:
    struct ApprovalItem
    {
        QString key;
        QString kind;
        QString id;
        QString title;
        QString body;
    };

    QList<ApprovalItem> waitingItems() const;
    void notifyNewItems();
    void handleNotificationAction(const QString& kind, const QString& id, const QString& action);
    void approveNow(const QString& id);
    // Ends the draft's undo window without approving; false when none was open.
    bool disarm(const QString& id);
    // A notice that the press did nothing: "<title> — <why>", by default that no engine is ready.
    void notifyActionFailure(const QString& action, const QString& why = QString());

    LocalDB* m_db;
    QPointer<Notifier> m_notifier;
    Scheduler& m_scheduler;
    QPointer<DraftDispatcher> m_dispatcher;
    QPointer<CallRecorder> m_calls;
    QTimer* m_timer;
    QList<WorkDecisionRecord> m_decisions;
    // Draft id -> the scheduled end of its undo window.
    QHash<QString, quint64> m_armed;
    // Keys of the items announced or already waiting at the first pass; never pruned, so an item that leaves and
    // comes back with the same id is not announced again.
    QSet<QString> m_seen;
    bool m_baselined = false;
    QMetaObject::Connection m_actionObserver;
};
