#include "AI/LocalAIAvailability.h"

#include "base/AppPaths.h"
#include "platform/ProcProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace {

QString readTrimmed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// One power supply's state in the words of the decision: AC, battery, or nothing it can tell.
std::optional<LocalAIPowerSource> supplyState(const QString& folder)
{
    const QString type = readTrimmed(folder + QStringLiteral("/type"));
    if (type == QLatin1String("Battery")) {
        const QString status = readTrimmed(folder + QStringLiteral("/status"));
        if (status == QLatin1String("Discharging"))
            return LocalAIPowerSource::Battery;
        if (status == QLatin1String("Charging") || status == QLatin1String("Full"))
            return LocalAIPowerSource::AcPower;
        return std::nullopt;
    }
    if (type == QLatin1String("Mains") || type == QLatin1String("USB")) {
        // An unplugged adapter says nothing of its own: the battery beside it tells whether we run on it.
        if (readTrimmed(folder + QStringLiteral("/online")) == QLatin1String("1"))
            return LocalAIPowerSource::AcPower;
    }
    return std::nullopt;
}

} // namespace

QString LocalAIAvailabilitySnapshot::statusText() const
{
    if (stopCondition)
        return LocalAIAvailability::userText(*stopCondition);
    return installedDefaultModel ? QStringLiteral("Ready for on-device voice.")
                                 : QStringLiteral("On-device speech is supported.");
}

LocalAIAvailabilitySnapshot LocalAIAvailability::snapshot(bool installedDefaultModel)
{
    return decide(probe(QStringLiteral("/"), AppPaths::dataFolder()), installedDefaultModel);
}

LocalAIAvailabilitySnapshot LocalAIAvailability::decide(const LocalAIProbes& probes, bool installedDefaultModel)
{
    LocalAIAvailabilitySnapshot snapshot;
    snapshot.isTranslated = probes.isTranslated;
    snapshot.thermalState = probes.thermalState;
    snapshot.lowPowerMode = probes.lowPowerMode;
    snapshot.powerSource = probes.powerSource;
    snapshot.physicalMemoryBytes = probes.physicalMemoryBytes;
    snapshot.freeDiskBytes = probes.freeDiskBytes;
    snapshot.installedDefaultModel = installedDefaultModel;

    // Translation is tested before the platform floor: a translated process on an old system reports translation.
    if (probes.isTranslated) {
        snapshot.supportsOnDeviceWork = false;
        snapshot.stopCondition = LocalAIStopCondition::TranslatedProcess;
    } else if (!probes.platformSupported) {
        snapshot.supportsOnDeviceWork = false;
        snapshot.stopCondition = LocalAIStopCondition::UnsupportedPlatform;
    } else if (probes.lowPowerMode) {
        snapshot.stopCondition = LocalAIStopCondition::LowPowerMode;
    } else if (probes.powerSource == LocalAIPowerSource::Battery) {
        snapshot.stopCondition = LocalAIStopCondition::OnBattery;
    } else if (probes.thermalState >= LocalAIThermalState::Serious) {
        snapshot.stopCondition = LocalAIStopCondition::ThermalPressure;
    } else if (probes.physicalMemoryBytes < minimumMemoryBytes) {
        snapshot.stopCondition = LocalAIStopCondition::InsufficientMemory;
    } else if (probes.freeDiskBytes >= 0 && probes.freeDiskBytes < minimumFreeDiskBytes) {
        snapshot.stopCondition = LocalAIStopCondition::DiskLow;
    }
    return snapshot;
}

LocalAIProbes LocalAIAvailability::probe(const QString& root, const QString& dataFolder)
{
    LocalAIProbes probes;
    // A Linux process is never translated, and no kernel we run on is too old for local work.
    probes.isTranslated = false;
    probes.platformSupported = true;
    probes.thermalState = thermalState(root);
    probes.lowPowerMode = lowPowerMode(root);
    probes.powerSource = powerSource(root);
    probes.physicalMemoryBytes = physicalMemoryBytes(root);
    probes.freeDiskBytes = availableDiskBytes(dataFolder);
    return probes;
}

LocalAIPowerSource LocalAIAvailability::powerSource(const QString& root)
{
    const QDir supplies(root + QStringLiteral("/sys/class/power_supply"));
    // Name order stands for the platform's list order: the first supply with a state it can tell decides.
    const QStringList names = supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (const std::optional<LocalAIPowerSource> state = supplyState(supplies.filePath(name)))
            return *state;
    }
    return LocalAIPowerSource::Unknown;
}

LocalAIThermalState LocalAIAvailability::thermalState(const QString& root)
{
    const QDir thermal(root + QStringLiteral("/sys/class/thermal"));
    LocalAIThermalState worst = LocalAIThermalState::Nominal;
    const QStringList zones
        = thermal.entryList({ QStringLiteral("thermal_zone*") }, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& zoneName : zones) {
        const QString zone = thermal.filePath(zoneName);
        bool ok = false;
        const qint64 temp = readTrimmed(zone + QStringLiteral("/temp")).toLongLong(&ok);
        if (!ok)
            continue;
        // Trip points: reaching the passive one means the kernel throttles; hot and critical come before shutdown.
        for (int i = 0; i < 32; ++i) {
            const QString prefix = zone + QStringLiteral("/trip_point_%1_").arg(i);
            const QString type = readTrimmed(prefix + QStringLiteral("type"));
            if (type.isEmpty())
                break;
            bool tripOk = false;
            const qint64 tripTemp = readTrimmed(prefix + QStringLiteral("temp")).toLongLong(&tripOk);
            if (!tripOk || tripTemp <= 0 || temp < tripTemp)
                continue;
            LocalAIThermalState level = LocalAIThermalState::Nominal;
            if (type == QLatin1String("critical") || type == QLatin1String("hot"))
                level = LocalAIThermalState::Critical;
            else if (type == QLatin1String("passive"))
                level = LocalAIThermalState::Serious;
            else if (type == QLatin1String("active"))
                level = LocalAIThermalState::Fair;
            worst = std::max(worst, level);
        }
    }
    return worst;
}

bool LocalAIAvailability::lowPowerMode(const QString& root)
{
    return readTrimmed(root + QStringLiteral("/sys/firmware/acpi/platform_profile")) == QLatin1String("low-power");
}

quint64 LocalAIAvailability::physicalMemoryBytes(const QString& root)
{
    // MemTotal leaves out what the firmware and the kernel reserve, so an 8 GB computer reports some 7.7 GiB there.
    // The online memory blocks count the installed memory; without them, MemTotal is rounded up to a whole GiB.
    const QDir blocks(root + QStringLiteral("/sys/devices/system/memory"));
    bool sizeOk = false;
    const quint64 blockBytes
        = readTrimmed(blocks.filePath(QStringLiteral("block_size_bytes"))).toULongLong(&sizeOk, 16);
    if (sizeOk && blockBytes > 0) {
        quint64 online = 0;
        const QStringList names
            = blocks.entryList({ QStringLiteral("memory*") }, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            online += readTrimmed(blocks.filePath(name + QStringLiteral("/online"))) == QLatin1String("1");
        if (online > 0)
            return online * blockBytes;
    }
    constexpr quint64 gib = 1ULL << 30;
    const quint64 total = ProcProcessTable(root + QStringLiteral("/proc")).memory().totalBytes;
    return (total + gib - 1) / gib * gib;
}

qint64 LocalAIAvailability::availableDiskBytes(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return -1;
    const QStorageInfo volume(folder);
    if (!volume.isValid() || !volume.isReady())
        return -1;
    return volume.bytesAvailable();
}

QString LocalAIAvailability::rawValue(LocalAIStopCondition condition)
{
    switch (condition) {
    case LocalAIStopCondition::UnsupportedPlatform:
        return QStringLiteral("unsupportedPlatform");
    case LocalAIStopCondition::TranslatedProcess:
        return QStringLiteral("translatedProcess");
    case LocalAIStopCondition::LowPowerMode:
        return QStringLiteral("lowPowerMode");
    case LocalAIStopCondition::OnBattery:
        return QStringLiteral("onBattery");
    case LocalAIStopCondition::ThermalPressure:
        return QStringLiteral("thermalPressure");
    case LocalAIStopCondition::InsufficientMemory:
        return QStringLiteral("insufficientMemory");
    case LocalAIStopCondition::DiskLow:
        return QStringLiteral("diskLow");
    }
    return {};
}

std::optional<LocalAIStopCondition> LocalAIAvailability::stopConditionFromRawValue(const QString& raw)
{
    for (int i = 0; i <= int(LocalAIStopCondition::DiskLow); ++i) {
        const auto condition = LocalAIStopCondition(i);
        if (rawValue(condition) == raw)
            return condition;
    }
    return std::nullopt;
}

QString LocalAIAvailability::userText(LocalAIStopCondition condition)
{
    switch (condition) {
    case LocalAIStopCondition::UnsupportedPlatform:
        return QStringLiteral("On-device voice needs Apple Silicon and macOS 14 or newer.");
    case LocalAIStopCondition::TranslatedProcess:
        return QStringLiteral("On-device voice needs the native Apple Silicon app, not Rosetta.");
    case LocalAIStopCondition::LowPowerMode:
        return QStringLiteral("Low Power Mode is on. Local AI is paused.");
    case LocalAIStopCondition::OnBattery:
        return QStringLiteral("This computer is on battery. Connect power before running local transcription.");
    case LocalAIStopCondition::ThermalPressure:
        return QStringLiteral("Thermal pressure is high. Local AI is paused until the computer cools down.");
    case LocalAIStopCondition::InsufficientMemory:
        return QStringLiteral("This computer does not have enough memory available for local transcription.");
    case LocalAIStopCondition::DiskLow:
        return QStringLiteral("Not enough free disk space for local transcription.");
    }
    return {};
}
