#include "speech/SpeechModelStore.h"

#include <QSettings>
#include <QStandardPaths>

SpeechModelStore::SpeechModelStore(QObject* parent)
    : QObject(parent)
    , m_modelsRoot(defaultModelsRoot())
{
    m_installed = { freshEntry(SpeechModelSpec::builtIn()) };
}

QString SpeechModelStore::defaultModelsRoot()
{
    // Not AppPaths::dataFolder(): that creates the folder, and this path is only shown.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Pavonet/Models/PocketSphinx/");
}

SpeechInstalledModel SpeechModelStore::freshEntry(const SpeechModelSpec& model) const
{
    SpeechInstalledModel entry;
    entry.spec = model;
    entry.cachePath = m_modelsRoot;
    entry.installedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return entry;
}

SpeechModelSpec SpeechModelStore::preferredModel() const
{
    const QString stored = QSettings().value(preferredModelKey).toString();
    if (!stored.isEmpty()) {
        for (const SpeechModelSpec& model : SpeechModelSpec::installable()) {
            if (model.id() == stored)
                return model;
        }
    }
    return SpeechModelSpec::builtIn();
}

std::optional<SpeechInstalledModel> SpeechModelStore::installedModel(const SpeechModelSpec& model) const
{
    for (const SpeechInstalledModel& entry : m_installed) {
        if (entry.id() == model.id())
            return entry;
    }
    return std::nullopt;
}

void SpeechModelStore::refresh()
{
    const std::optional<SpeechInstalledModel> entry = installedModel(SpeechModelSpec::builtIn());
    setInstalled({ entry ? *entry : freshEntry(SpeechModelSpec::builtIn()) });
}

void SpeechModelStore::markUsed(const SpeechModelSpec& model)
{
    const std::optional<SpeechInstalledModel> previous = installedModel(model);
    SpeechInstalledModel entry = freshEntry(model);
    if (previous)
        entry.installedAt = previous->installedAt;
    entry.lastUsedAt = QDateTime::currentDateTimeUtc();
    setInstalled({ entry });
}

void SpeechModelStore::setInstalled(QList<SpeechInstalledModel> installed)
{
    m_installed = std::move(installed);
    emit installedChanged();
}
