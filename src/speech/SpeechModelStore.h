#pragma once

#include "speech/SpeechModelSpec.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The install record of the one speech model. Held in memory only: lastUsedAt starts empty at every launch.
struct SpeechInstalledModel
{
    SpeechModelSpec spec;
    // The path of the store's models root (never created: the model lives with the recogniser).
    QString cachePath;
    QString localPath = QStringLiteral("system");
    QDateTime installedAt;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> lastUsedAt;

    QString id() const { return SpeechModelSpec::modelId; }
    bool operator==(const SpeechInstalledModel&) const = default;
};

// The speech model registry: the install list (exactly one entry at all times) and the preferred model. The
// application owns one; the transcription facade, the settings screen and the thread pane use it. GUI thread only.
class SpeechModelStore final : public QObject
{
    Q_OBJECT

public:
    static inline const QString preferredModelKey = QStringLiteral("Pavonet.speech.preferredModel");

    explicit SpeechModelStore(QObject* parent = nullptr);

    // The application's data folder plus "Models/PocketSphinx"; a path only.
    static QString defaultModelsRoot();

    const QList<SpeechInstalledModel>& installed() const { return m_installed; }
    QString modelsRoot() const { return m_modelsRoot; }

    // The installable model whose id the preference names, else the built-in one: always the built-in model. Reads the
    // preferences on every call; nothing here writes the key.
    SpeechModelSpec preferredModel() const;
    // The first entry whose id equals the model's: the one entry whatever else the model holds.
    std::optional<SpeechInstalledModel> installedModel(const SpeechModelSpec& model) const;
    // Rebuilds the list from the entry of the built-in model, keeping its last use.
    void refresh();
    // Records a successful transcription: the one entry becomes this model, used now, keeping its install time.
    void markUsed(const SpeechModelSpec& model);

signals:
    void installedChanged();

private:
    SpeechInstalledModel freshEntry(const SpeechModelSpec& model) const;
    void setInstalled(QList<SpeechInstalledModel> installed);

    QString m_modelsRoot;
    QList<SpeechInstalledModel> m_installed;
};
