#pragma once

#include "platform/SpeechRecognizer.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>

// Answers every recognition with a scripted text or failure, from the worker thread that calls it. With hold() it
// waits inside recognize() until release() (or until the caller cancels), so tests can act while one runs.
class FakeSpeechRecognizer final : public SpeechRecognizer
{
public:
    QStringList locales { QStringLiteral("en_US") };

    void answer(const QString& text)
    {
        QMutexLocker lock(&m_mutex);
        m_text = text;
        m_failure.clear();
    }
    void fail(const QString& message)
    {
        QMutexLocker lock(&m_mutex);
        m_failure = message;
    }
    void hold() { m_holding = true; }
    void release() { m_gate.release(1000); }
    // The locales of the calls so far, in order.
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    QStringList installedLocales() const override { return locales; }

    Result<QString> recognize(const QString&, const QString& locale, const std::atomic<bool>& cancelled,
                              const std::function<void(double)>& progress) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_calls << locale;
        }
        if (progress)
            progress(0.5);
        while (m_holding && !cancelled && !m_gate.tryAcquire(1, 10)) { }
        if (progress)
            progress(1.0);
        QMutexLocker lock(&m_mutex);
        if (!m_failure.isEmpty())
            return Failure { m_failure };
        return m_text;
    }

private:
    mutable QMutex m_mutex;
    QString m_text = QStringLiteral("hello world");
    QString m_failure;
    QStringList m_calls;
    std::atomic<bool> m_holding { false };
    QSemaphore m_gate;
};
