#include "base/Graphemes.h"

#include "TestRegistry.h"

#include <QtTest>

class TestGraphemes final : public QObject
{
    Q_OBJECT

private slots:
    void leftCountsWhatTheUserSees_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("expected");
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        const QString accent = QStringLiteral("e\u0301");
        QTest::newRow("short text whole") << QStringLiteral("abc") << qsizetype(5) << QStringLiteral("abc");
        QTest::newRow("nothing") << QStringLiteral("abc") << qsizetype(0) << QString();
        QTest::newRow("accent kept") << accent + accent + QStringLiteral("x") << qsizetype(2) << accent + accent;
        // Long graphemes fill the scanned prefix of a long text: the cut still keeps them whole.
        QTest::newRow("family emojis of a long text")
            << family.repeated(3) + QString(200, QLatin1Char('x')) << qsizetype(3) << family.repeated(3);
        QTest::newRow("marks past the scanned prefix")
            << QStringLiteral("a") + QString(100, QChar(0x0301)) + QString(200, QLatin1Char('x')) << qsizetype(1)
            << QStringLiteral("a") + QString(100, QChar(0x0301));
    }

    void leftCountsWhatTheUserSees()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, count);
        QFETCH(QString, expected);
        QCOMPARE(Graphemes::left(text, count), expected);
    }

    void capsCountCodeUnitsAndCutAtAGraphemeBoundary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("units");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        const QString accent = QStringLiteral("e\u0301");
        const QString thumb = QStringLiteral("\U0001F44D");
        QTest::newRow("short text whole")
            << QStringLiteral("abc") << qsizetype(5) << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("accent not split") << QStringLiteral("x") + accent + QStringLiteral("y") << qsizetype(2)
                                          << QStringLiteral("x") << QStringLiteral("y");
        QTest::newRow("surrogate pair not split") << QStringLiteral("a") + thumb + QStringLiteral("b") << qsizetype(2)
                                                  << QStringLiteral("a") << QStringLiteral("b");
        // One grapheme far longer than the cap: cut inside it rather than keep it whole.
        const QString marks = QStringLiteral("a") + QString(100000, QChar(0x0301));
        QTest::newRow("one letter with a flood of marks")
            << marks << qsizetype(10) << marks.left(10) << marks.right(10);
    }

    void capsCountCodeUnitsAndCutAtAGraphemeBoundary()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, units);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QCOMPARE(Graphemes::prefix(text, units), prefix);
        QCOMPARE(Graphemes::suffix(text, units), suffix);
    }
};

PAVONET_TEST_CLASS(TestGraphemes)
#include "TestGraphemes.moc"
