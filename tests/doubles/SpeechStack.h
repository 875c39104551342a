#pragma once

#include "speech/SpeechModelManager.h"
#include "speech/SpeechModelStore.h"
#include "speech/TranscriptionService.h"

class SpeechRecognizer;

// The speech entry point as the application builds it, over any recogniser: the model store, the transcription
// service and the manager, on a machine with memory enough for the model. onAcPower also says the machine is
// plugged in, for work that waits for mains power; otherwise the power source is unknown.
class SpeechStack final
{
public:
    explicit SpeechStack(std::shared_ptr<SpeechRecognizer> recognizer, bool onAcPower = false);

    SpeechModelManager& manager() { return m_manager; }

private:
    SpeechModelStore m_store;
    TranscriptionService m_service;
    SpeechModelManager m_manager;
};
