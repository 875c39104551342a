#include "doubles/SpeechStack.h"

SpeechStack::SpeechStack(std::shared_ptr<SpeechRecognizer> recognizer, bool onAcPower)
    : m_service(std::move(recognizer))
    , m_manager(m_store, m_service, [onAcPower] {
        LocalAIProbes probes;
        probes.physicalMemoryBytes = LocalAIAvailability::minimumMemoryBytes;
        if (onAcPower)
            probes.powerSource = LocalAIPowerSource::AcPower;
        return LocalAIAvailability::decide(probes, true);
    })
{
}
