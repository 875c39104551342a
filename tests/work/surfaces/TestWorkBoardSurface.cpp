#include "TestRegistry.h"

#include "ui/ClampedText.h"
#include "ui/Contrast.h"
#include "ui/EmptyState.h"
#include "ui/QorvTheme.h"
#include "work/surfaces/WorkBoardSurface.h"

#include <QGridLayout>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

namespace TestWorkBoardSurfaceFile {
namespace {
using namespace Qt::StringLiterals;

WorkItemSeed item(const QString& id, const QString& status, const QString& kind = u"task"_s)
{
    return { id, kind, u"Item "_s + id, status, u"normal"_s, u"Remy"_s, {}, {} };
}

// A lane's list as read: its first items and how many it holds (as many as given unless told).
WorkItemList lane(const QList<WorkItemSeed>& items, int total = -1)
{
    return { items, total < 0 ? int(items.size()) : total };
}
} // namespace

class TestWorkBoardSurface final : public QObject
{
    Q_OBJECT

private slots:
    // Each lane shows the items read for it and counts every item it holds; the lanes follow the context.
    void lanesShowTheirListsAndCountThemWhole()
    {
        WorkBoardSurface board(QColor::fromRgb(0x765FA3), u"No processes yet"_s, u"Why"_s);
        board.setData({ u"Open"_s, u"Review"_s, u"Waiting"_s, u"Done"_s },
                      { lane({ item(u"1"_s, u"in_progress"_s), item(u"5"_s, u"open"_s) }, 120),
                        lane({ item(u"2"_s, u"proposed"_s) }), lane({}), lane({ item(u"3"_s, u"done"_s) }) });
        QCOMPARE(board.laneItemIds(), (QList<QStringList> { { u"1"_s, u"5"_s }, { u"2"_s }, {}, { u"3"_s } }));
        QCOMPARE(board.laneCounts(), (QStringList { u"120"_s, u"1"_s, u"0"_s, u"1"_s }));
        const QList<EmptyState*> empties = board.findChildren<EmptyState*>();
        QCOMPARE(
            std::count_if(empties.cbegin(), empties.cend(), [&board](EmptyState* e) { return e->isVisibleTo(&board); }),
            1);

        // A finance context: other lanes.
        board.setData({ u"Queued"_s, u"Check"_s, u"Approval"_s, u"Done"_s }, { lane({ item(u"5"_s, u"open"_s) }) });
        QCOMPARE(board.lanes(), (QStringList { u"Queued"_s, u"Check"_s, u"Approval"_s, u"Done"_s }));
        QCOMPARE(board.laneItemIds(), (QList<QStringList> { { u"5"_s }, {}, {}, {} }));
    }

    // A lane's count is read off the picture: its darkest (light: lightest) stroke against the header behind it.
    void laneCountsReadInBothAppearances_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::newRow("light") << Appearance::Light;
        QTest::newRow("dark") << Appearance::Dark;
    }
    void laneCountsReadInBothAppearances()
    {
        QFETCH(Appearance, appearance);
        WorkBoardSurface board(QColor::fromRgb(0x765FA3), u"No processes yet"_s, u"Why"_s);
        QorvTheme::forceAppearance(&board, appearance);
        board.setData({ u"Open"_s, u"Review"_s, u"Waiting"_s, u"Done"_s },
                      { lane({ item(u"1"_s, u"open"_s), item(u"2"_s, u"open"_s) }), lane({}),
                        lane({ item(u"3"_s, u"blocked"_s) }), lane({}) });
        board.resize(900, 600);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board, TestWait::timeoutMs));
        const QImage shot = board.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor header = QorvTheme::panelSecondary().resolve(appearance);
        QStringList counts;
        for (ClampedText* count : board.findChildren<ClampedText*>()) {
            if (!QRegularExpression(u"^\\d+$"_s).match(count->text()).hasMatch())
                continue;
            const QRect box(count->mapTo(&board, QPoint(0, 0)), count->size());
            qreal best = 1;
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x)
                    best = std::max(best, Contrast::ratio(shot.pixelColor(x, y), header));
            }
            QVERIFY2(best >= 4.5, qPrintable(u"\"%1\" reads %2:1"_s.arg(count->text()).arg(best, 0, 'f', 2)));
            counts << count->text();
        }
        QCOMPARE(counts.size(), 4);
        QVERIFY(counts.contains(u"0"_s));
    }

    void aFifthLaneStartsASecondRow()
    {
        WorkBoardSurface board(QColor::fromRgb(0x765FA3), u"Empty"_s, u"Why"_s);
        board.setData({ u"Open"_s, u"Review"_s, u"Waiting"_s, u"Done"_s, u"Backlog"_s },
                      { lane({}), lane({}), lane({}), lane({}), lane({ item(u"1"_s, u"Backlog"_s) }) });
        const auto* grid = board.widget()->findChild<QGridLayout*>();
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(board.laneColumns().last()), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, 1);
        QCOMPARE(column, 0);
        QCOMPARE(board.laneItemIds().last(), QStringList { u"1"_s });
    }

    // Lanes of a window 1280 px wide with the rail and inspector beside them are narrower than the texts' preferred
    // width: the empty state's title wraps between words, never inside one ("No processe / s yet"), and its subtitle
    // gets the height of its lines instead of being cut off.
    void anEmptyLaneShowsItsWholeTextsWhenNarrow()
    {
        const QString subtitle = u"Processes appear here when an ops context has open work items to move along."_s;
        WorkBoardSurface board(QColor::fromRgb(0x765FA3), u"No processes yet"_s, subtitle);
        // As on the demo: work waits in Open, the other three lanes are empty.
        board.setData({ u"Open"_s, u"Review"_s, u"Waiting"_s, u"Done"_s }, { lane({ item(u"1"_s, u"open"_s) }) });
        board.resize(630, 600);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board, TestWait::timeoutMs));
        const QList<EmptyState*> empties = board.findChildren<EmptyState*>();
        QCOMPARE(empties.size(), 4);
        for (EmptyState* empty : empties) {
            if (!empty->isVisibleTo(&board))
                continue;
            const QList<ClampedText*> texts = empty->findChildren<ClampedText*>();
            QCOMPARE(texts.size(), 2);
            for (ClampedText* text : texts) {
                QTRY_VERIFY2(text->height() >= text->heightForWidth(text->width()),
                             qPrintable(u"%1 px for %2"_s.arg(text->height()).arg(text->text())));
            }
            QVERIFY(texts.first()->lines(texts.first()->width()).size() > 1);
            const QStringList titleLines = texts.first()->lines(texts.first()->width());
            QVERIFY(!titleLines.join(QString()).contains(u"…"_s));
            for (const QString& line : titleLines) {
                for (const QString& word : line.split(u' ', Qt::SkipEmptyParts))
                    QVERIFY2(u"No processes yet"_s.split(u' ').contains(word), qPrintable(titleLines.join(u'|')));
                QVERIFY2(texts.first()->fontMetrics().horizontalAdvance(line.trimmed()) <= texts.first()->width(),
                         qPrintable(u"%1 in %2 (min %3)"_s.arg(line)
                                        .arg(texts.first()->width())
                                        .arg(texts.first()->minimumSizeHint().width())));
            }
        }
    }
};

PAVONET_TEST_CLASS(TestWorkBoardSurface)
} // namespace TestWorkBoardSurfaceFile
#include "TestWorkBoardSurface.moc"
