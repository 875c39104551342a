#pragma once

#include "db/DraftRows.h"

#include <QList>
#include <QObject>

class EngineManager;
class LocalDB;
class QTimer;
struct Account;

// Outbound draft delivery: hands the approved drafts to their account's engine, follows the engines'
// acknowledgements, and publishes the drafts that need the user's attention. Works over the application's
// connection and the engine manager, both of which outlive it; reads again whenever ingestion stored a change of a
// draft. The GUI thread only.
class DraftDispatcher final : public QObject
{
    Q_OBJECT

public:
    static constexpr int draftWatchIntervalMs = 4000;
    // A draft handed to an engine that has not acknowledged it after this long is failed.
    static constexpr qint64 sendingTimeoutMs = 120'000;
    static constexpr int draftListLimit = 50;

    DraftDispatcher(LocalDB& db, EngineManager& engine, QObject* parent = nullptr);

    // Drafts that need the user's attention: failed, pending, sending or placed, at most 50.
    const QList<PendingDraft>& pendingDrafts() const { return m_pendingDrafts; }
    // One pass at once, then one every four seconds; a second call restarts the one timer.
    void startDraftWatch();
    // Fails drafts left unacknowledged, delivers the approved ones of accounts started in this run and publishes
    // the drafts that need attention.
    void refreshDrafts();
    // Marks the draft "sending" (only from a status that allows it) and writes its command to the account's engine;
    // true when the command was handed over. A failed write puts the draft back to "approved".
    bool deliver(const PendingDraft& draft, const Account& account);

signals:
    void pendingDraftsChanged();

private:
    LocalDB* m_db;
    EngineManager& m_engine;
    QTimer* m_draftTimer;
    QList<PendingDraft> m_pendingDrafts;
};
