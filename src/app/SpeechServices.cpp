#include "app/SpeechServices.h"

#include "base/Scheduler.h"
#include "platform/FfmpegAudioCapture.h"
#include "platform/MicrophonePermission.h"
#include "platform/PocketsphinxSpeechRecognizer.h"
#include "platform/QtClipboard.h"
#include "platform/QtSpeechSynthesizer.h"
#include "platform/X11GlobalHotKeys.h"
#include "platform/X11KeyInjector.h"
#include "speech/DictationAnywhere.h"
#include "speech/DictationPanel.h"
#include "speech/SpeechModelManager.h"
#include "speech/SpeechModelStore.h"
#include "speech/SpeechReader.h"
#include "speech/TranscriptionService.h"

SpeechServices::SpeechServices()
    : m_service(std::make_unique<TranscriptionService>(std::make_shared<PocketsphinxSpeechRecognizer>()))
    , m_store(std::make_unique<SpeechModelStore>())
    , m_models(std::make_unique<SpeechModelManager>(*m_store, *m_service))
    , m_synthesizer(std::make_unique<QtSpeechSynthesizer>())
    , m_reader(std::make_unique<SpeechReader>(*m_synthesizer))
    , m_hotKeys(std::make_unique<X11GlobalHotKeys>())
    , m_injector(std::make_unique<X11KeyInjector>())
    , m_clipboard(std::make_unique<QtClipboard>())
{
    m_dictation = std::make_unique<DictationAnywhere>(
        DictationAnywhere::Platform { *m_hotKeys, *m_injector, *m_clipboard, MicrophonePermission::system(),
                                      [] { return std::make_unique<FfmpegAudioCapture>(); } },
        *m_models, Scheduler::system());
    m_panel = std::make_unique<DictationPanel>(*m_dictation);
}

SpeechServices::~SpeechServices() = default;

void SpeechServices::startDictation()
{
    m_dictation->removeLeftoverRecordings();
    if (!m_dictation->isEnabled())
        return;
    m_dictation->registerHotKey();
    m_dictation->prewarmSpeechAssets();
}

void SpeechServices::stopForQuit()
{
    m_service->cancelAll();
}
