#include "TestRegistry.h"

#include "GuardRows.h"

#include <QtTest>

// The guard's generated sequences that once broke a check on files of tens or hundreds of MB: a class of their own,
// which runs beside TestDatabaseGuard.
class TestDatabaseGuardLarge final : public QObject
{
    Q_OBJECT

private slots:
    void generatedSequencesHoldWhatTheGuardMustHold_data() { GuardRows::addSeeds(true); }
    void generatedSequencesHoldWhatTheGuardMustHold() { GuardRows::playSeed(); }
};

PAVONET_TEST_CLASS(TestDatabaseGuardLarge)
#include "TestDatabaseGuardLarge.moc"
