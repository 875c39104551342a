#pragma once

#include "base/Result.h"
#include "db/CallRows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class LocalDB;

// Call recordings, their transcripts and summaries over the application's connection. Built where used; holds
// nothing but the connection.
class CallQueries final
{
public:
    explicit CallQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // Newest first, with each call's summary.
    QList<CallRecordingRow> recentCallRecordings(int limit);
    Result<void> updateCallProcessing(const QString& id, const QString& status, const std::optional<QString>& error);
    // Inserts or replaces the call's one summary ("csum:" + call id), keeping its first creation time.
    Result<void> storeCallSummary(const QString& callId, const QString& summary, const QString& model,
                                  const QStringList& warnings);
    // The call's transcript segments in order, joined with line breaks.
    QString transcriptText(const QString& callId);
    // The contact the recording is linked to, or empty text.
    QString callLinkedContactId(const QString& callId);

private:
    LocalDB& m_db;
};
