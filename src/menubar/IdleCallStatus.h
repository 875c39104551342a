#pragma once

#include "base/WorkerRead.h"
#include "menubar/CallStatusSource.h"

class LocalDB;

// The recorder at rest (nothing recorded since start), system audio as the preference "qorv.calls.systemAudioEnabled"
// says, and the calendar auto-record rule as the database holds it, read on a worker with its own connection.
class IdleCallStatus final : public CallStatusSource
{
    Q_OBJECT

public:
    static inline const QString systemAudioKey = QStringLiteral("qorv.calls.systemAudioEnabled");

    explicit IdleCallStatus(LocalDB* db, QObject* parent = nullptr);

    Phase phase() const override { return Phase::Idle; }
    QString statusText() const override;
    bool systemAudioEnabled() const override;
    QString systemAudioStatus() const override;
    bool autoRecordEnabled() const override { return m_autoRecordEnabled; }
    QString autoRecordStatus() const override;
    void refresh() override;

private:
    QString m_path;
    bool m_autoRecordEnabled = false;
    WorkerRead m_read { this };
};
