#include "dev/kit/DevCardKit.h"

#include "TestRegistry.h"
#include "base/OutsideText.h"
#include "dev/DevKitTexts.h"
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

    // A title from the shared tables shows as one plain line: an override in it cannot reorder what the row shows
    // ("evil-prod" read "dorp-live").
    void titlesShowAsPlainLines()
    {
        QWidget parent;
        const QString stored = u"\u202Eevil-prod\u202C\n"_s;
        const QString shown = u"evil-prod "_s;
        QWidget* row = DevCardKit::compactRow(stored, stored, u"body"_s, DevTone::Good, &parent);
        QCOMPARE(row->findChild<ClampedText*>(u"compactTitle"_s)->text(), shown);
        QCOMPARE(row->findChild<ClampedText*>(u"compactMeta"_s)->text(), shown);
        WorkItemRecord item;
        item.id = u"t1"_s;
        item.title = stored;
        QVERIFY(kitTexts(DevCardKit::taskCard(item, WorkConsoleArea::Dev, &parent)).contains(shown));
    }

    // A long meta (a browser session's state, address and time) ends with an ellipsis before the title loses a
    // letter; only a title wider than the whole row is cut, and then the meta gives up all its room.
    void compactRowTitleKeepsItsRoomBeforeTheMeta()
    {
        const QString title = u"Checkout flow"_s;
        const QString meta = u"captured · https://shop.example.test/checkout/step-2?cart=123456 · 3m ago"_s;
        QWidget parent;
        QWidget* row = DevCardKit::compactRow(title, meta, u"body"_s, DevTone::Good, &parent);
        row->resize(320, row->sizeHint().height());
        parent.resize(320, 200);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent, TestWait::timeoutMs));
        auto* titleText = row->findChild<ClampedText*>(u"compactTitle"_s);
        auto* metaText = row->findChild<ClampedText*>(u"compactMeta"_s);
        QTRY_VERIFY(titleText->width() > 0);
        QCOMPARE(titleText->lines(titleText->width()), QStringList { title });
        QVERIFY(metaText->isVisible());
        QVERIFY(metaText->lines(metaText->width()).constFirst().endsWith(QChar(0x2026)));
        QVERIFY(metaText->geometry().left() >= titleText->geometry().right());
        QVERIFY(metaText->geometry().right() < metaText->parentWidget()->width());

        // With room for both, both are whole.
        row->resize(900, row->height());
        QTRY_COMPARE(metaText->lines(metaText->width()), QStringList { meta });
        QCOMPARE(titleText->lines(titleText->width()), QStringList { title });
    }

    // A choice narrower than its caption ends the caption with an ellipsis inside its edges; centred, "Ventures"
    // ran past both.
    void pillCaptionStaysInsideANarrowButton()
    {
        PillButton button(u"Ventures"_s, PillButton::secondaryColors());
        button.resize(300, 30);
        QCOMPARE(button.shownText(), u"Ventures"_s);
        const int natural = button.fontMetrics().horizontalAdvance(u"Ventures"_s);
        button.resize(natural + 8, 30);
        QCOMPARE(button.shownText(), u"Ventures"_s);
        button.resize(natural - 10, 30);
        QVERIFY(button.shownText().endsWith(QChar(0x2026)));
        QVERIFY(button.fontMetrics().horizontalAdvance(button.shownText()) <= button.width() - 8);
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
