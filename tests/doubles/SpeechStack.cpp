#include "doubles/SpeechStack.h"

SpeechStack::SpeechStack(SpeechRecognizer& recognizer, bool onAcPower)
    : m_service(recognizer)
    , m_manager(m_store, m_service, [onAcPower] {
        LocalAIProbes probes;
        probes.physicalMemoryBytes = LocalAIAvailability::minimumMemoryBytes;
        if (onAcPower)
            probes.powerSource = LocalAIPowerSource::AcPower;
        return LocalAIAvailability::decide(probes, true);
    })
{
}
