#include "doubles/FakeAudioCapture.h"

FakeAudioCapture::FakeAudioCapture(Log& log)
    : m_log(log)
{
}

std::function<std::unique_ptr<AudioCapture>()> FakeAudioCapture::factory(Log& log)
{
    return [&log]() -> std::unique_ptr<AudioCapture> {
        auto capture = std::make_unique<FakeAudioCapture>(log);
        log.made << capture.get();
        return capture;
    };
}

bool FakeAudioCapture::start(const QString& path)
{
    m_path = path;
    m_started = m_log.startSucceeds;
    return m_started;
}

void FakeAudioCapture::stop()
{
    m_stopped = true;
    if (m_log.finishOnStop)
        finish(true);
}

void FakeAudioCapture::abort()
{
    m_aborted = true;
    m_ended = true;
}

void FakeAudioCapture::finish(bool complete)
{
    if (m_ended)
        return;
    m_ended = true;
    emit ended(complete);
}
