#include "ui/ClampedText.h"

#include "TestRegistry.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestClampedText final : public QObject
{
    Q_OBJECT

private slots:
    // A name cut to the width of a narrow column is only readable whole in its tooltip: the text must take the mouse
    // then, and only then, since a plain text lets clicks through to the card under it.
    void onlyATextWithATooltipTakesTheMouse()
    {
        QWidget card;
        card.resize(120, 30);
        auto* text = new ClampedText(QString(200, u'W'), AppFont::ui(12), QorvTheme::foreground(), 1, &card);
        text->setGeometry(0, 0, 120, 20);
        QVERIFY(text->lines(120).constFirst().endsWith(QChar(0x2026)));
        QCOMPARE(card.childAt(10, 10), nullptr);
        text->setToolTip(text->text());
        QCOMPARE(card.childAt(10, 10), text);
        text->setToolTip(QString());
        QCOMPARE(card.childAt(10, 10), nullptr);
    }

    // The lines laid out at a few widths are kept while layouts ask in turn; a new text, font or line limit lays
    // out afresh at every width, never showing lines of the text before.
    void keptLinesFollowTheTextAndTheFont()
    {
        ClampedText text(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta"), AppFont::ui(12),
                         QorvTheme::foreground(), 2);
        const QStringList narrow = text.lines(60);
        const QStringList wide = text.lines(2000);
        QCOMPARE(wide, QStringList { QStringLiteral("alpha beta gamma delta epsilon zeta eta theta") });
        QCOMPARE(narrow.size(), 2);
        QVERIFY(narrow.constLast().endsWith(QChar(0x2026)));
        QCOMPARE(text.lines(60), narrow);

        text.setText(QStringLiteral("one two"));
        QCOMPARE(text.lines(2000), QStringList { QStringLiteral("one two") });
        QCOMPARE(text.lines(60).join(u' '), QStringLiteral("one two"));
        QCOMPARE(text.sizeHint().width(), QFontMetrics(text.font()).horizontalAdvance(QStringLiteral("one two")) + 1);

        text.setMaxLines(0);
        text.setText(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta"));
        QVERIFY(text.lines(60).size() > 2);
        const int wideAtTwelve = text.sizeHint().width();
        text.setFont(AppFont::ui(24));
        QVERIFY(text.sizeHint().width() > wideAtTwelve);
        QCOMPARE(text.lines(60).join(QString()).remove(u' '), QStringLiteral("alphabetagammadeltaepsilonzetaetatheta"));
    }

    // Around the width the text needs on one line, no line drawn is wider than the width given, a text that fits is
    // its one line, and a line break still starts a new line however wide the text may be.
    void linesNeverRunPastTheWidth()
    {
        for (int maxLines : { 1, 2, 0 }) {
            ClampedText text(u"Work item 17 with a title long enough to be cut"_s, AppFont::ui(12.5, QFont::DemiBold),
                             QorvTheme::foreground(), maxLines);
            const QFontMetrics metrics(text.font());
            const int natural = metrics.horizontalAdvance(text.text());
            for (int width = natural - 3; width <= natural + 3; ++width) {
                const QStringList lines = text.lines(width);
                for (const QString& line : lines)
                    QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(u"%1 at %2"_s.arg(line).arg(width)));
                if (width > natural)
                    QCOMPARE(lines, QStringList { text.text() });
            }
        }
        ClampedText broken(u"first\nsecond"_s, AppFont::ui(12), QorvTheme::foreground(), 2);
        QCOMPARE(broken.lines(2000), (QStringList { u"first"_s, u"second"_s }));
        ClampedText flat(u"first\nsecond"_s, AppFont::ui(12), QorvTheme::foreground(), 1);
        QCOMPARE(flat.lines(2000), QStringList { u"first second"_s });
    }

    // A title of whole words asks for its widest word and breaks only between words, even when given less.
    void wholeWordsAreNeverBrokenInside()
    {
        ClampedText text(u"No processes yet"_s, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 0);
        const int word = text.fontMetrics().horizontalAdvance(u"processes"_s);
        QCOMPARE(text.minimumSizeHint().width(), 0);
        text.setWholeWords(true);
        QVERIFY(text.minimumSizeHint().width() > word);
        // Squeezed below its widest word, the word ends with an ellipsis inside the width.
        for (const QString& line : text.lines(word - 10))
            QVERIFY(text.fontMetrics().horizontalAdvance(line) <= word - 10);
        QVERIFY(text.lines(word - 10).join(QString()).contains(QChar(0x2026)));
        for (int width : { word + 1, word + 30 }) {
            for (const QString& line : text.lines(width))
                QVERIFY2(QStringList({ u"No"_s, u"processes"_s, u"yet"_s, u"No processes"_s, u"processes yet"_s })
                             .contains(line.trimmed()),
                         qPrintable(text.lines(width).join(u'|')));
        }
    }
};

PAVONET_TEST_CLASS(TestClampedText)
#include "TestClampedText.moc"
