#include "ui/WrappingLabel.h"

#include "TestRegistry.h"
#include "ui/AppFont.h"

#include <QVBoxLayout>
#include <QtTest>

class TestWrappingLabel final : public QObject
{
    Q_OBJECT

private slots:
    // A raw tool error carries paths and arguments without spaces: they wrap inside the column instead of widening it.
    void aLongUnbrokenTokenWrapsInsideItsColumn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one token") << QStringLiteral("/tmp/pavonet-rec/") + QString(300, u'x') + QStringLiteral(".m4a");
        QTest::newRow("words then a token") << QStringLiteral("ffmpeg failed: Error opening input file ")
                + QStringLiteral("pulse:alsa_output.pci-0000_00_1f.3.analog-stereo.monitor").repeated(4);
    }

    void aLongUnbrokenTokenWrapsInsideItsColumn()
    {
        QFETCH(QString, text);
        QWidget column;
        column.setFixedWidth(240);
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new WrappingLabel(text, &column);
        label->setWordWrap(true);
        layout->addWidget(label);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column, TestWait::timeoutMs));

        QVERIFY(label->minimumSizeHint().width() < 240);
        QCOMPARE(label->width(), 240);
        const int oneLine = label->fontMetrics().lineSpacing();
        QVERIFY(column.layout()->totalHeightForWidth(240) >= label->heightForWidth(240));
        QVERIFY2(label->heightForWidth(240) > 3 * oneLine, "the token is broken onto several lines");
        // Narrower means taller: the text is laid out again at each width.
        QVERIFY(label->heightForWidth(120) > label->heightForWidth(240));
        QCOMPARE(label->text(), text);
    }

    // Given the width it asks for, a short text stays on one line: a text whose width is a whole number of pixels
    // ("0 pages" in the tray's memory card) broke onto two at exactly that width.
    void aShortTextFitsTheWidthItAsksFor()
    {
        QStringList texts { QStringLiteral("23.5 GB"), QStringLiteral("1012 MB"), QStringLiteral("Computer RAM") };
        for (int n = 0; n < 40; ++n)
            texts << QString::number(n) + QStringLiteral(" pages");
        for (const QFont& font : { AppFont::ui(12, QFont::Medium), AppFont::ui(11.5), AppFont::ui(13) }) {
            for (const QString& text : std::as_const(texts)) {
                WrappingLabel label(text);
                label.setWordWrap(true);
                label.setFont(font);
                QVERIFY2(label.heightForWidth(label.sizeHint().width()) < 2 * label.fontMetrics().lineSpacing(),
                         qPrintable(text + QStringLiteral(" wraps at its own width")));
            }
        }
    }

    // The height at a width is kept between layouts, and follows every change of what it was measured from.
    void theHeightFollowsTheTextTheFontAndTheMargins()
    {
        WrappingLabel label(QStringLiteral("short"));
        label.setWordWrap(true);
        const int oneLine = label.heightForWidth(200);
        QCOMPARE(label.heightForWidth(200), oneLine);
        label.setText(QStringLiteral("many words in a row ").repeated(20));
        const int longText = label.heightForWidth(200);
        QVERIFY(longText > 3 * oneLine);
        QCOMPARE(label.heightForWidth(100) > longText, true);
        QCOMPARE(label.heightForWidth(200), longText);
        QFont larger = label.font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        label.setFont(larger);
        QVERIFY(label.heightForWidth(200) > longText);
        label.setFont(QFont());
        label.setText(QStringLiteral("short"));
        label.setContentsMargins(0, 10, 0, 10);
        QCOMPARE(label.heightForWidth(200), WrappingLabel(QStringLiteral("short")).heightForWidth(200) + 20);
    }

    void withoutWordWrapItIsAPlainLabel()
    {
        WrappingLabel label(QStringLiteral("one line"));
        QVERIFY(!label.hasHeightForWidth());
        QCOMPARE(label.sizeHint(), QLabel(QStringLiteral("one line")).sizeHint());
    }
};

PAVONET_TEST_CLASS(TestWrappingLabel)
#include "TestWrappingLabel.moc"
