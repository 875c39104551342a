#include "menubar/IdleCallStatus.h"

#include "db/CallRuleQueries.h"
#include "db/LocalDB.h"

#include <QFutureWatcher>
#include <QSettings>
#include <QtConcurrent>

IdleCallStatus::IdleCallStatus(LocalDB* db, QObject* parent)
    : CallStatusSource(parent)
    , m_path(db ? db->path() : QString())
{
}

IdleCallStatus::~IdleCallStatus()
{
    m_read.waitForFinished();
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
    if (m_path.isEmpty() || m_reading)
        return;
    m_reading = true;
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_reading = false;
        const bool enabled = watcher->result();
        if (enabled == m_autoRecordEnabled)
            return;
        m_autoRecordEnabled = enabled;
        emit changed();
    });
    const QFuture<bool> future = QtConcurrent::run([path = m_path] {
        LocalDB reader(path, LocalDB::Schema::Skip);
        return CallRuleQueries(reader).fetchCallRecordingRule().enabled;
    });
    watcher->setFuture(future);
    m_read = QFuture<void>(future);
}
