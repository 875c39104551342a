#include "SpeechStack.h"

SpeechStack::SpeechStack(SpeechRecognizer& recognizer)
    : m_service(recognizer)
    , m_manager(m_store, m_service, [] {
        LocalAIProbes probes;
        probes.physicalMemoryBytes = LocalAIAvailability::minimumMemoryBytes;
        return LocalAIAvailability::decide(probes, true);
    })
{
}
