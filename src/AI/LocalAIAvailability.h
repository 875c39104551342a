#pragma once

#include <QString>

#include <optional>

// The name of the model or back-end behind an assistant result; values with the same name are the same model.
struct LocalAIModelSpec
{
    QString displayName;

    bool operator==(const LocalAIModelSpec&) const = default;
};

// The first thing that keeps local speech work from running now, in the order the gate tests them.
enum class LocalAIStopCondition {
    UnsupportedPlatform,
    TranslatedProcess,
    LowPowerMode,
    OnBattery,
    ThermalPressure,
    InsufficientMemory,
    DiskLow,
};

enum class LocalAIPowerSource { AcPower, Battery, Unknown };

// Ordered like the levels they stand for: nominal < fair < serious < critical.
enum class LocalAIThermalState { Nominal = 0, Fair = 1, Serious = 2, Critical = 3 };

// What the machine probes report, before anything is decided.
struct LocalAIProbes
{
    bool isTranslated = false;
    // False on a system too old for local work; Linux has no such floor.
    bool platformSupported = true;
    LocalAIThermalState thermalState = LocalAIThermalState::Nominal;
    bool lowPowerMode = false;
    LocalAIPowerSource powerSource = LocalAIPowerSource::Unknown;
    quint64 physicalMemoryBytes = 0;
    qint64 freeDiskBytes = -1; // -1 when unknown
};

struct LocalAIAvailabilitySnapshot
{
    bool isTranslated = false;
    bool supportsOnDeviceWork = true;
    LocalAIThermalState thermalState = LocalAIThermalState::Nominal;
    bool lowPowerMode = false;
    LocalAIPowerSource powerSource = LocalAIPowerSource::Unknown;
    quint64 physicalMemoryBytes = 0;
    qint64 freeDiskBytes = -1;
    bool installedDefaultModel = false;
    std::optional<LocalAIStopCondition> stopCondition;

    // One sentence for the user: the stop condition's, or the ready text.
    QString statusText() const;

    bool operator==(const LocalAIAvailabilitySnapshot&) const = default;
};

// May local speech work run now, and if not, what is first in the way. No state and no cache: power, heat and disk
// space change while the application runs, so every call probes anew. Never fails; an unreadable probe passes.
class LocalAIAvailability final
{
public:
    LocalAIAvailability() = delete;

    static constexpr quint64 minimumMemoryBytes = 8'589'934'592ULL; // 8 GiB
    static constexpr qint64 minimumFreeDiskBytes = 2'147'483'648LL; // 2 GiB

    // Probes this machine (/sys, /proc and the data folder's volume) and decides.
    static LocalAIAvailabilitySnapshot snapshot(bool installedDefaultModel);
    // The decision alone: the first stop condition that holds, in a fixed order.
    static LocalAIAvailabilitySnapshot decide(const LocalAIProbes& probes, bool installedDefaultModel);

    // The probes, reading "<root>/sys/..." and "<root>/proc/..." so that tests can hand in a fixture tree.
    static LocalAIProbes probe(const QString& root, const QString& dataFolder);
    static LocalAIPowerSource powerSource(const QString& root);
    static LocalAIThermalState thermalState(const QString& root);
    static bool lowPowerMode(const QString& root);
    // The installed memory, which the kernel's MemTotal understates.
    static quint64 physicalMemoryBytes(const QString& root);
    // Free bytes on the volume of the folder; -1 when the folder is missing or its volume cannot be read.
    static qint64 availableDiskBytes(const QString& folder);

    static QString rawValue(LocalAIStopCondition condition);
    static std::optional<LocalAIStopCondition> stopConditionFromRawValue(const QString& raw);
    static QString userText(LocalAIStopCondition condition);
};
