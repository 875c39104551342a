#include "AI/CallRecorder.h"

#include "db/CallQueries.h"
#include "db/ProposalQueries.h"

#include <QDebug>

CallRecorder::CallRecorder(QObject* parent)
    : QObject(parent)
{
}

void CallRecorder::setDb(LocalDB* db)
{
    m_db = db;
}

void CallRecorder::refresh()
{
    QList<CallRecordingRow> recent;
    QList<CRMUpdateProposalRow> proposals;
    if (m_db) {
        recent = CallQueries(*m_db).recentCallRecordings(recentCallLimit);
        proposals = ProposalQueries(*m_db).fetchCRMUpdateProposals(QStringLiteral("pending"), pendingProposalLimit);
    }
    if (recent != m_recentCalls) {
        m_recentCalls = recent;
        emit recentCallsChanged();
    }
    if (proposals != m_pendingProposals) {
        m_pendingProposals = proposals;
        emit pendingProposalsChanged();
    }
}

void CallRecorder::stopForQuit()
{
    qInfo("CallRecorder.stopForQuit: no recording running");
}
