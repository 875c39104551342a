#include "dev/DevCardKit.h"

#include "DevKitTexts.h"
#include "TestRegistry.h"
#include "base/OutsideText.h"
#include "ui/ClampedText.h"
#include "ui/PillButton.h"

#include <QWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDevCardKit final : public QObject
{
    Q_OBJECT

private slots:
    void emptyTextsShowTheirPlaceholders()
    {
        QWidget parent;
        QVERIFY(kitTexts(DevCardKit::compactRow(u"t"_s, u"m"_s, QString(), DevTone::Good, &parent))
                    .contains(u"No details."_s));
        QCOMPARE(kitTexts(DevCardKit::textBlock(u"Overview"_s, QString(), &parent)),
                 (QStringList { u"OVERVIEW"_s, u"Not defined yet."_s }));
        QCOMPARE(kitTexts(DevCardKit::definitionBlock({ u"Heading"_s, {} }, &parent)), QStringList { u"HEADING"_s });
        QCOMPARE(kitTexts(DevCardKit::signalTile({ u"Open"_s, u"3"_s, u"d"_s, DevTone::Neutral }, &parent)).first(),
                 u"OPEN"_s);
    }

    void rowsLayOutOnlyTheStartOfHugeTexts()
    {
        QWidget parent;
        const QString huge(1'000'000, u'x');
        for (const QString& text : kitTexts(DevCardKit::compactRow(huge, u"m"_s, huge, DevTone::Good, &parent)))
            QVERIFY(text.size() <= OutsideText::shownUnits + 1);
    }

    void sessionRowOpensItsOwnEvidenceFolder()
    {
        QWidget parent;
        DevBrowserSessionRow first;
        first.lastCapturePath = u"/evidence/run-1"_s;
        first.lastError = u"timeout\nwhile loading"_s;
        DevBrowserSessionRow second;
        second.lastCapturePath = u"/evidence/run-2"_s;
        QStringList opened;
        const auto open = [&](const QString& folder) { opened << folder; };
        QWidget* firstRow = DevCardKit::browserSessionRow(first, open, &parent);
        QWidget* secondRow = DevCardKit::browserSessionRow(second, open, &parent);
        secondRow->findChild<PillButton*>()->click();
        firstRow->findChild<PillButton*>()->click();
        QCOMPARE(opened, (QStringList { u"/evidence/run-2"_s, u"/evidence/run-1"_s }));
        QCOMPARE(firstRow->findChild<ClampedText*>(u"evidenceFolder"_s)->text(), u"run-1"_s);
        QCOMPARE(firstRow->findChild<ClampedText*>(u"error"_s)->text(), u"timeout while loading"_s);
        // Without a capture there is no button.
        QVERIFY(!DevCardKit::browserSessionRow(DevBrowserSessionRow(), open, &parent)->findChild<PillButton*>());
    }
};

PAVONET_TEST_CLASS(TestDevCardKit)
#include "TestDevCardKit.moc"
