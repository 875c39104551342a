#pragma once

#include <atomic>
#include <memory>

// A way for the caller of a transcription to end it early. Copies share one flag; the worker that decodes the audio
// polls it, so cancel() may be called from the GUI thread at any time, also after the transcription ended.
class SpeechCancellation final
{
public:
    SpeechCancellation()
        : m_flag(std::make_shared<std::atomic<bool>>(false))
    {
    }

    void cancel() const { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }
    const std::shared_ptr<std::atomic<bool>>& flag() const { return m_flag; }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};
