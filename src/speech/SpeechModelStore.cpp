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

SpeechInstalledModel SpeechModelStore::freshEntry(const SpeechModelSpec& spec) const
{
    SpeechInstalledModel entry;
    entry.spec = spec;
    entry.cachePath = m_modelsRoot;
    entry.installedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return entry;
}

SpeechModelSpec SpeechModelStore::preferredModel() const
{
    const QString stored = QSettings().value(preferredModelKey).toString();
    if (!stored.isEmpty()) {
        for (const SpeechModelSpec& spec : SpeechModelSpec::installable()) {
            if (spec.id() == stored)
                return spec;
        }
    }
    return SpeechModelSpec::builtIn();
}

std::optional<SpeechInstalledModel> SpeechModelStore::installedModel(const SpeechModelSpec& spec) const
{
    for (const SpeechInstalledModel& entry : m_installed) {
        if (entry.id() == spec.id())
            return entry;
    }
    return std::nullopt;
}

void SpeechModelStore::refresh()
{
    const std::optional<SpeechInstalledModel> entry = installedModel(SpeechModelSpec::builtIn());
    setInstalled({ entry ? *entry : freshEntry(SpeechModelSpec::builtIn()) });
}

void SpeechModelStore::markUsed(const SpeechModelSpec& spec)
{
    const std::optional<SpeechInstalledModel> previous = installedModel(spec);
    SpeechInstalledModel entry = freshEntry(spec);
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
