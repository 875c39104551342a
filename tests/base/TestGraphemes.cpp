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

    void previewOfAHugeTextIsItsStart()
    {
        const QString huge = QString(2 * 1024 * 1024, QLatin1Char('w'));
        QCOMPARE(Graphemes::preview(huge), huge.left(Graphemes::previewLength));
    }
};

PAVONET_TEST_CLASS(TestGraphemes)
#include "TestGraphemes.moc"
