#include "settings/PairingController.h"

#include "TestRegistry.h"

#include <QtTest>

namespace TestPairingControllerFile {
namespace {
using namespace Qt::StringLiterals;

RuntimeState state(WAStatus status, std::optional<QString> qr)
{
    RuntimeState s;
    s.status = status;
    s.qr = std::move(qr);
    return s;
}
} // namespace

class TestPairingController final : public QObject
{
    Q_OBJECT

private slots:
    void viewFollowsTheRuntimeState_data()
    {
        using View = PairingController::View;
        QTest::addColumn<RuntimeState>("runtime");
        QTest::addColumn<View>("view");
        QTest::newRow("no entry yet") << RuntimeState {} << View::Starting;
        QTest::newRow("waiting with a code") << state(WAStatus::NeedsQR, u"2@abc"_s) << View::Qr;
        QTest::newRow("an empty code still shows") << state(WAStatus::NeedsQR, u""_s) << View::Qr;
        QTest::newRow("connected wins over a code") << state(WAStatus::Connected, u"2@abc"_s) << View::Connected;
        QTest::newRow("logged out, code cleared") << state(WAStatus::LoggedOut, std::nullopt) << View::Starting;
        // Says why instead of "Starting…" for good.
        QTest::newRow("failed launch") << state(WAStatus::Error, std::nullopt) << View::Failed;
        QTest::newRow("failed while a code is held") << state(WAStatus::Error, u"2@abc"_s) << View::Qr;
        QTest::newRow("reconnecting with a code") << state(WAStatus::Connecting, u"2@abc"_s) << View::Qr;
    }

    void viewFollowsTheRuntimeState()
    {
        QFETCH(RuntimeState, runtime);
        QFETCH(PairingController::View, view);
        QCOMPARE(PairingController::viewFor(runtime), view);
    }
};

PAVONET_TEST_CLASS(TestPairingController)
} // namespace TestPairingControllerFile
#include "TestPairingController.moc"
