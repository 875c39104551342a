#include "speech/SpeechModelStore.h"

#include "TestRegistry.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

class TestSpeechModelStore final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QSettings().remove(SpeechModelStore::preferredModelKey); }

    void preferredModelIsAlwaysTheBuiltInOne_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("nothing stored") << QVariant();
        QTest::newRow("the model's id") << QVariant(SpeechModelSpec::modelId);
        QTest::newRow("an unknown id") << QVariant(QStringLiteral("whisper:large"));
    }
    void preferredModelIsAlwaysTheBuiltInOne()
    {
        QFETCH(QVariant, stored);
        if (stored.isValid())
            QSettings().setValue(SpeechModelStore::preferredModelKey, stored);
        QCOMPARE(SpeechModelStore().preferredModel(), SpeechModelSpec::builtIn());
    }

    void oneEntryKeepsItsInstallTimeAndLastUse()
    {
        SpeechModelStore store;
        QCOMPARE(store.installed().size(), 1);
        const SpeechInstalledModel fresh = store.installed().first();
        QCOMPARE(fresh.installedAt.toMSecsSinceEpoch(), 0);
        QVERIFY(!fresh.lastUsedAt);
        QVERIFY(!QDir(fresh.cachePath).exists());

        // Any model finds the one entry: every model has the same id.
        SpeechModelSpec other = SpeechModelSpec::builtIn();
        other.displayName = QStringLiteral("Other");
        other.revision = QStringLiteral("2");
        QVERIFY(other != SpeechModelSpec::builtIn());
        QCOMPARE(store.installedModel(other), fresh);

        store.markUsed(SpeechModelSpec::builtIn());
        QVERIFY(store.installed().first().lastUsedAt);
        QCOMPARE(store.installed().first().installedAt, fresh.installedAt);
        const SpeechInstalledModel used = store.installed().first();
        store.refresh();
        QCOMPARE(store.installed(), QList<SpeechInstalledModel> { used });

        store.markUsed(other);
        QCOMPARE(store.installed().size(), 1);
        QCOMPARE(store.installed().first().spec, other);
        QVERIFY(!QDir(store.modelsRoot()).exists());
    }

    void transcriptLabelCutsTheRevisionAtTen_data()
    {
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QString>("label");
        QTest::newRow("built in") << SpeechModelSpec::builtIn().revision
                                  << QStringLiteral("PocketSphinx:en-us@5prealpha");
        QTest::newRow("twelve") << QStringLiteral("abcdefghijkl") << QStringLiteral("PocketSphinx:en-us@abcdefghij");
        QTest::newRow("six") << QStringLiteral("abcdef") << QStringLiteral("PocketSphinx:en-us@abcdef");
    }
    void transcriptLabelCutsTheRevisionAtTen()
    {
        QFETCH(QString, revision);
        QFETCH(QString, label);
        SpeechModelSpec model = SpeechModelSpec::builtIn();
        model.revision = revision;
        QCOMPARE(model.transcriptLabel(), label);
    }
};

PAVONET_TEST_CLASS(TestSpeechModelStore)
#include "TestSpeechModelStore.moc"
