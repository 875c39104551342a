#pragma once

#include "platform/SpeechRecognizer.h"

#include <QString>

// Recognises US English with pocketsphinx and its packaged model. The decoder reads only 16 kHz mono 16-bit audio
// (anything else silently yields nothing), so every file is first converted by an ffmpeg child into a WAV file in a
// private temporary folder, whatever its format. Utterances are cut where the decoder's voice detection hears silence,
// so a long recording never builds one huge search. Each call loads its own decoder; calls share nothing.
class PocketsphinxSpeechRecognizer final : public SpeechRecognizer
{
public:
    static inline const QString englishLocale = QStringLiteral("en_US");
    static QString defaultModelFolder();
    // Folders of converted audio left in the temporary folder by a run that was killed; run at start.
    static void removeStaleFolders();

    explicit PocketsphinxSpeechRecognizer(QString modelFolder = defaultModelFolder(),
                                          QString ffmpeg = QStringLiteral("ffmpeg"));

    QStringList installedLocales() const override;
    Result<QString> recognize(const QString& audioPath, const QString& locale, const std::atomic<bool>& cancelled,
                              const std::function<void(double)>& progress) override;

private:
    Result<void> convert(const QString& input, const QString& output, const std::atomic<bool>& cancelled) const;

    QString m_modelFolder;
    QString m_ffmpeg;
};
