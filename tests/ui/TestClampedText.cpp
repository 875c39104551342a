#include "ui/ClampedText.h"

#include "TestRegistry.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"

#include <QtTest>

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
};

PAVONET_TEST_CLASS(TestClampedText)
#include "TestClampedText.moc"
