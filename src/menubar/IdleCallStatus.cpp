#include "menubar/IdleCallStatus.h"

#include "db/CallRuleQueries.h"
#include "db/LocalDB.h"
#include "db/WorkerDbRead.h"

#include <QSettings>

IdleCallStatus::IdleCallStatus(LocalDB* db, QObject* parent)
    : CallStatusSource(parent)
    , m_path(db ? db->path() : QString())
{
}

QString IdleCallStatus::statusText() const
{
    return QStringLiteral("Ready for user-started recording.");
}

bool IdleCallStatus::systemAudioEnabled() const
{
    return QSettings().value(systemAudioKey, false).toBool();
}

QString IdleCallStatus::systemAudioStatus() const
{
    return systemAudioEnabled()
        ? QStringLiteral("System audio will be captured from the default output's monitor when available.")
        : QStringLiteral("System audio capture is off.");
}

QString IdleCallStatus::autoRecordStatus() const
{
    // No calendar back-end is attached yet to watch meetings.
    return m_autoRecordEnabled ? QStringLiteral("Connect Calendar before auto-record can watch meetings.")
                               : QStringLiteral("Auto-record is off.");
}

void IdleCallStatus::refresh()
{
    if (m_path.isEmpty() || m_read.running())
        return;
    readOnWorker(
        m_read, m_path, [](LocalDB& reader) { return CallRuleQueries(reader).fetchCallRecordingRule().enabled; },
        [this](bool enabled) {
            if (enabled == m_autoRecordEnabled)
                return;
            m_autoRecordEnabled = enabled;
            emit changed();
        });
}
