#pragma once

#include "platform/MicrophonePermission.h"

#include <QList>
#include <QPointer>

// A microphone permission whose answers the test gives: requests wait until answer() is called.
class ManualMicrophonePermission final : public MicrophonePermission
{
public:
    void request(QObject* context, std::function<void(bool granted)> answer) override
    {
        m_pending.append({ context, std::move(answer) });
    }

    int pendingCount() const { return int(m_pending.size()); }

    // Answers the oldest waiting request; one whose context is gone is dropped silently.
    void answer(bool granted)
    {
        if (m_pending.isEmpty())
            return;
        Pending next = m_pending.takeFirst();
        if (next.context)
            next.answer(granted);
    }

private:
    struct Pending
    {
        QPointer<QObject> context;
        std::function<void(bool)> answer;
    };
    QList<Pending> m_pending;
};
