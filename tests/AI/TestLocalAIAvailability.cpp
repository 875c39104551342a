#include "AI/LocalAIAvailability.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

constexpr quint64 gib8 = LocalAIAvailability::minimumMemoryBytes;
constexpr qint64 gib2 = LocalAIAvailability::minimumFreeDiskBytes;

// A machine that passes every step; each row changes what it tests.
LocalAIProbes healthy()
{
    LocalAIProbes probes;
    probes.powerSource = LocalAIPowerSource::AcPower;
    probes.physicalMemoryBytes = 16 * 1024ULL * 1024 * 1024;
    probes.freeDiskBytes = 100 * gib2;
    return probes;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

Q_DECLARE_METATYPE(LocalAIProbes)
Q_DECLARE_METATYPE(std::optional<LocalAIStopCondition>)

class TestLocalAIAvailability final : public QObject
{
    Q_OBJECT

private slots:
    void decisionTakesTheFirstConditionThatHolds_data()
    {
        QTest::addColumn<LocalAIProbes>("probes");
        QTest::addColumn<std::optional<LocalAIStopCondition>>("expected");
        QTest::addColumn<bool>("supports");
        using C = LocalAIStopCondition;
        const auto with = [](auto change) {
            LocalAIProbes p = healthy();
            change(p);
            return p;
        };
        QTest::newRow("healthy") << healthy() << std::optional<C>() << true;
        QTest::newRow("translated before old platform") << with([](LocalAIProbes& p) {
            p.isTranslated = true;
            p.platformSupported = false;
        }) << std::optional(C::TranslatedProcess) << false;
        QTest::newRow("old platform") << with([](LocalAIProbes& p) { p.platformSupported = false; })
                                      << std::optional(C::UnsupportedPlatform) << false;
        QTest::newRow("low power wins over battery and heat") << with([](LocalAIProbes& p) {
            p.lowPowerMode = true;
            p.powerSource = LocalAIPowerSource::Battery;
            p.thermalState = LocalAIThermalState::Critical;
        }) << std::optional(C::LowPowerMode) << true;
        QTest::newRow("battery") << with([](LocalAIProbes& p) { p.powerSource = LocalAIPowerSource::Battery; })
                                 << std::optional(C::OnBattery) << true;
        QTest::newRow("unknown power passes")
            << with([](LocalAIProbes& p) { p.powerSource = LocalAIPowerSource::Unknown; }) << std::optional<C>()
            << true;
        QTest::newRow("fair passes") << with([](LocalAIProbes& p) { p.thermalState = LocalAIThermalState::Fair; })
                                     << std::optional<C>() << true;
        QTest::newRow("serious") << with([](LocalAIProbes& p) { p.thermalState = LocalAIThermalState::Serious; })
                                 << std::optional(C::ThermalPressure) << true;
        QTest::newRow("critical") << with([](LocalAIProbes& p) { p.thermalState = LocalAIThermalState::Critical; })
                                  << std::optional(C::ThermalPressure) << true;
        QTest::newRow("memory one byte short") << with([](LocalAIProbes& p) { p.physicalMemoryBytes = gib8 - 1; })
                                               << std::optional(C::InsufficientMemory) << true;
        QTest::newRow("memory exactly 8 GiB")
            << with([](LocalAIProbes& p) { p.physicalMemoryBytes = gib8; }) << std::optional<C>() << true;
        QTest::newRow("disk one byte short")
            << with([](LocalAIProbes& p) { p.freeDiskBytes = gib2 - 1; }) << std::optional(C::DiskLow) << true;
        QTest::newRow("disk exactly 2 GiB")
            << with([](LocalAIProbes& p) { p.freeDiskBytes = gib2; }) << std::optional<C>() << true;
        QTest::newRow("disk full") << with([](LocalAIProbes& p) { p.freeDiskBytes = 0; }) << std::optional(C::DiskLow)
                                   << true;
        QTest::newRow("disk unknown passes")
            << with([](LocalAIProbes& p) { p.freeDiskBytes = -1; }) << std::optional<C>() << true;
    }

    void decisionTakesTheFirstConditionThatHolds()
    {
        QFETCH(LocalAIProbes, probes);
        QFETCH(std::optional<LocalAIStopCondition>, expected);
        QFETCH(bool, supports);
        const LocalAIAvailabilitySnapshot snapshot = LocalAIAvailability::decide(probes, true);
        QCOMPARE(snapshot.stopCondition, expected);
        QCOMPARE(snapshot.supportsOnDeviceWork, supports);
        // Every probe is kept, also the ones behind the deciding condition.
        QCOMPARE(snapshot.powerSource, probes.powerSource);
        QCOMPARE(snapshot.thermalState, probes.thermalState);
        QCOMPARE(snapshot.freeDiskBytes, probes.freeDiskBytes);
    }

    void statusTextFollowsConditionAndModelFlag()
    {
        QCOMPARE(LocalAIAvailability::decide(healthy(), true).statusText(), u"Ready for on-device voice."_qs);
        QCOMPARE(LocalAIAvailability::decide(healthy(), false).statusText(), u"On-device speech is supported."_qs);
        LocalAIProbes low = healthy();
        low.freeDiskBytes = 0;
        QCOMPARE(LocalAIAvailability::decide(low, true).statusText(),
                 u"Not enough free disk space for local transcription."_qs);
    }

    void rawValuesRoundTrip()
    {
        QCOMPARE(LocalAIAvailability::stopConditionFromRawValue(u"diskLow"_qs), LocalAIStopCondition::DiskLow);
        QCOMPARE(LocalAIAvailability::stopConditionFromRawValue(u"DiskLow"_qs), std::nullopt);
        QCOMPARE(LocalAIAvailability::stopConditionFromRawValue(QString()), std::nullopt);
        for (int i = 0; i <= int(LocalAIStopCondition::DiskLow); ++i) {
            const auto c = LocalAIStopCondition(i);
            QCOMPARE(LocalAIAvailability::stopConditionFromRawValue(LocalAIAvailability::rawValue(c)), c);
        }
    }

    void powerSourceFromSupplies_data()
    {
        QTest::addColumn<QStringList>("supplies"); // "name:type:online-or-status", in name order
        QTest::addColumn<LocalAIPowerSource>("expected");
        QTest::newRow("no supplies (desktop)") << QStringList() << LocalAIPowerSource::Unknown;
        QTest::newRow("mains online") << QStringList { "AC:Mains:1", "BAT0:Battery:Full" }
                                      << LocalAIPowerSource::AcPower;
        QTest::newRow("unplugged, battery discharging")
            << QStringList { "AC:Mains:0", "BAT0:Battery:Discharging" } << LocalAIPowerSource::Battery;
        QTest::newRow("first unknown, second on battery")
            << QStringList { "BAT0:Battery:Unknown", "BAT1:Battery:Discharging" } << LocalAIPowerSource::Battery;
        QTest::newRow("charging counts as AC")
            << QStringList { "BAT0:Battery:Charging" } << LocalAIPowerSource::AcPower;
        QTest::newRow("nothing recognised")
            << QStringList { "BAT0:Battery:Not charging" } << LocalAIPowerSource::Unknown;
    }

    void powerSourceFromSupplies()
    {
        QFETCH(QStringList, supplies);
        QFETCH(LocalAIPowerSource, expected);
        QTemporaryDir root;
        QDir().mkpath(root.filePath(u"sys/class/power_supply"_qs));
        for (const QString& supply : supplies) {
            const QStringList parts = supply.split(u':');
            const QString folder = root.filePath(u"sys/class/power_supply/"_qs + parts[0]);
            writeFile(folder + u"/type"_qs, parts[1].toUtf8() + "\n");
            writeFile(folder + (parts[1] == u"Battery" ? u"/status"_qs : u"/online"_qs), parts[2].toUtf8() + "\n");
        }
        QCOMPARE(LocalAIAvailability::powerSource(root.path()), expected);
    }

    void thermalStateFromTripPoints()
    {
        QTemporaryDir root;
        const QString zone0 = root.filePath(u"sys/class/thermal/thermal_zone0/"_qs);
        const QString zone1 = root.filePath(u"sys/class/thermal/thermal_zone1/"_qs);
        QCOMPARE(LocalAIAvailability::thermalState(root.path()), LocalAIThermalState::Nominal);
        writeFile(zone0 + u"temp"_qs, "50000\n");
        writeFile(zone0 + u"trip_point_0_type"_qs, "passive\n");
        writeFile(zone0 + u"trip_point_0_temp"_qs, "90000\n");
        writeFile(zone0 + u"trip_point_1_type"_qs, "critical\n");
        writeFile(zone0 + u"trip_point_1_temp"_qs, "105000\n");
        QCOMPARE(LocalAIAvailability::thermalState(root.path()), LocalAIThermalState::Nominal);
        writeFile(zone1 + u"temp"_qs, "92000\n");
        writeFile(zone1 + u"trip_point_0_type"_qs, "passive\n");
        writeFile(zone1 + u"trip_point_0_temp"_qs, "90000\n");
        // The hottest zone decides.
        QCOMPARE(LocalAIAvailability::thermalState(root.path()), LocalAIThermalState::Serious);
        writeFile(zone0 + u"temp"_qs, "106000\n");
        QCOMPARE(LocalAIAvailability::thermalState(root.path()), LocalAIThermalState::Critical);
    }

    void installedMemoryIsProbed_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<QStringList>("blocks"); // "online" or "offline", one per 128 MiB block
        QTest::addColumn<quint64>("installed");
        constexpr quint64 gib = 1ULL << 30;
        const QStringList eightGib(64, u"online"_s);
        // What 8 GB computers report: the kernel keeps its reserve out of MemTotal.
        QTest::newRow("8 GB, blocks") << QByteArray("MemTotal:        8025452 kB\n") << eightGib << gib8;
        QTest::newRow("8 GB, no blocks") << QByteArray("MemTotal:        7969212 kB\n") << QStringList() << gib8;
        QTest::newRow("6 GB, no blocks") << QByteArray("MemTotal:        5995164 kB\n") << QStringList() << 6 * gib;
        QStringList partlyOffline = eightGib;
        partlyOffline.replace(3, u"offline"_s);
        QTest::newRow("offline block") << QByteArray("MemTotal:        7900000 kB\n") << partlyOffline
                                       << gib8 - (128ULL << 20);
        QTest::newRow("no meminfo, no blocks") << QByteArray() << QStringList() << quint64(0);
    }

    void installedMemoryIsProbed()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(QStringList, blocks);
        QFETCH(quint64, installed);
        QTemporaryDir root;
        if (!meminfo.isEmpty())
            writeFile(root.filePath(u"proc/meminfo"_qs), meminfo);
        if (!blocks.isEmpty())
            writeFile(root.filePath(u"sys/devices/system/memory/block_size_bytes"_qs), "8000000\n");
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            writeFile(root.filePath(u"sys/devices/system/memory/memory%1/online"_s.arg(i)),
                      blocks[i] == u"online" ? "1\n" : "0\n");
        }
        QCOMPARE(LocalAIAvailability::physicalMemoryBytes(root.path()), installed);
        LocalAIProbes probes = healthy();
        probes.physicalMemoryBytes = installed;
        QCOMPARE(LocalAIAvailability::decide(probes, true).stopCondition == LocalAIStopCondition::InsufficientMemory,
                 installed < gib8);
    }

    void memoryLowPowerAndDiskProbes()
    {
        QTemporaryDir root;
        writeFile(root.filePath(u"proc/meminfo"_qs), "MemTotal:        8388608 kB\nMemFree:  100 kB\n");
        QCOMPARE(LocalAIAvailability::physicalMemoryBytes(root.path()), gib8);
        QCOMPARE(LocalAIAvailability::lowPowerMode(root.path()), false);
        writeFile(root.filePath(u"sys/firmware/acpi/platform_profile"_qs), "low-power\n");
        QCOMPARE(LocalAIAvailability::lowPowerMode(root.path()), true);
        QCOMPARE(LocalAIAvailability::availableDiskBytes(root.filePath(u"missing"_qs)), qint64(-1));
        QVERIFY(LocalAIAvailability::availableDiskBytes(root.path()) >= 0);

        const LocalAIProbes probes = LocalAIAvailability::probe(root.path(), root.filePath(u"missing"_qs));
        QCOMPARE(probes.isTranslated, false);
        QCOMPARE(probes.lowPowerMode, true);
        QCOMPARE(probes.freeDiskBytes, qint64(-1));
        QCOMPARE(LocalAIAvailability::decide(probes, true).stopCondition, LocalAIStopCondition::LowPowerMode);
    }
};

PAVONET_TEST_CLASS(TestLocalAIAvailability)
#include "TestLocalAIAvailability.moc"
