#pragma once

#include <memory>

class Clipboard;
class DictationAnywhere;
class DictationPanel;
class GlobalHotKeys;
class KeyInjector;
class SpeechModelManager;
class SpeechModelStore;
class SpeechReader;
class SpeechSynthesizer;
class TranscriptionService;

// The speech side of the application, made together because its parts use each other: transcription behind the
// readiness gate (the thread, dictation and the call recorder call models()), reading aloud, and the system-wide
// dictation with its hot key, keystrokes, clipboard and floating panel. Owned by the application object; the
// members are declared so that every user goes before what it uses.
class SpeechServices final
{
public:
    SpeechServices();
    ~SpeechServices();

    SpeechModelManager* models() const { return m_models.get(); }
    SpeechReader* reader() const { return m_reader.get(); }
    DictationAnywhere* dictation() const { return m_dictation.get(); }
    // The desktop's global hot keys; quick capture takes its key through the same dispatcher.
    GlobalHotKeys* hotKeys() const { return m_hotKeys.get(); }

    // Start-up: removes recordings an earlier run left after a failed dictation; when dictation is on, takes its hot
    // key and prepares the speech assets of its language.
    void startDictation();
    // Shutdown: transcriptions still running end as cancelled, so the wait for workers is short.
    void stopForQuit();

private:
    std::unique_ptr<TranscriptionService> m_service;
    std::unique_ptr<SpeechModelStore> m_store;
    std::unique_ptr<SpeechModelManager> m_models;
    std::unique_ptr<SpeechSynthesizer> m_synthesizer;
    std::unique_ptr<SpeechReader> m_reader;
    std::unique_ptr<GlobalHotKeys> m_hotKeys;
    std::unique_ptr<KeyInjector> m_injector;
    std::unique_ptr<Clipboard> m_clipboard;
    std::unique_ptr<DictationAnywhere> m_dictation;
    std::unique_ptr<DictationPanel> m_panel;
};
