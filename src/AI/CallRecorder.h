#pragma once

#include "db/CallRows.h"
#include "db/ProposalRows.h"

#include <QList>
#include <QObject>

class LocalDB;

// The call recording store: microphone and system audio, transcripts and summaries.
class CallRecorder final : public QObject
{
    Q_OBJECT

public:
    static constexpr int recentCallLimit = 8;
    static constexpr int pendingProposalLimit = 20;

    explicit CallRecorder(QObject* parent = nullptr);

    // The application's connection, owned by the engine manager for the whole run; none until start-up hands it
    // over. Not owned here.
    LocalDB* db() const { return m_db; }
    void setDb(LocalDB* db);

    // Re-reads the most recent recordings and the CRM update proposals still pending; both lists are empty without
    // a database.
    void refresh();
    const QList<CallRecordingRow>& recentCalls() const { return m_recentCalls; }
    const QList<CRMUpdateProposalRow>& pendingProposals() const { return m_pendingProposals; }

    // Stops a running recording when the application quits, keeping what was recorded.
    void stopForQuit();

signals:
    void recentCallsChanged();
    void pendingProposalsChanged();

private:
    LocalDB* m_db = nullptr;
    QList<CallRecordingRow> m_recentCalls;
    QList<CRMUpdateProposalRow> m_pendingProposals;
};
