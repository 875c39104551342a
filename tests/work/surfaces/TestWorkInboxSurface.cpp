#include "TestRegistry.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "work/kit/WorkText.h"
#include "work/surfaces/WorkAgentsSurface.h"
#include "work/surfaces/WorkInboxSurface.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace TestWorkInboxSurfaceFile {
namespace {
using namespace Qt::StringLiterals;

// The spread of lightness over the middle of a widget as drawn: text readable on its fill spreads widely.
int lightnessSpread(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    int low = 255;
    int high = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        for (int x = image.width() / 8; x < image.width() * 7 / 8; ++x) {
            const int lightness = image.pixelColor(x, y).lightness();
            low = std::min(low, lightness);
            high = std::max(high, lightness);
        }
    }
    return high - low;
}
} // namespace

// The two surfaces that only hand a press on: the inbox's Queue Draft and the agent cards' Prepare.
class TestWorkInboxSurface final : public QObject
{
    Q_OBJECT

private slots:
    void queueDraftAsksEveryTimeEvenWhenEmpty()
    {
        WorkInboxSurface inbox(QColor::fromRgb(0x765FA3));
        inbox.setMessages({});
        QVERIFY(inbox.showsEmptyList());
        QVERIFY(inbox.showsEmptyThread());
        QCOMPARE(inbox.threadTitle(), u"Thread"_s);
        QCOMPARE(inbox.countText(), u"0"_s);
        QSignalSpy queued(&inbox, &WorkInboxSurface::queueDraftRequested);
        inbox.queueDraftButton()->click();
        inbox.queueDraftButton()->click();
        QCOMPARE(queued.size(), 2);

        inbox.setMessages({ { u"m1"_s, QString(), u"Hello"_s, false }, { u"m2"_s, u"Remy"_s, u"Hi"_s, true } });
        QVERIFY(!inbox.showsEmptyList());
        QVERIFY(!inbox.showsEmptyThread());
        // The first message's speaker, even when empty.
        QCOMPARE(inbox.threadTitle(), QString());
        QCOMPARE(inbox.countText(), u"2"_s);
        QCOMPARE(inbox.listRows().size(), 2);
        QCOMPARE(inbox.bubbles().size(), 2);
    }

    // The owner's bubbles are filled with the foreground colour, light in the dark appearance: their text must not be
    // white there.
    void ownBubblesStayReadableInBothAppearances_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::newRow("light") << Appearance::Light;
        QTest::newRow("dark") << Appearance::Dark;
    }
    void ownBubblesStayReadableInBothAppearances()
    {
        QFETCH(Appearance, appearance);
        WorkInboxSurface inbox(QColor::fromRgb(0x765FA3));
        QorvTheme::forceAppearance(&inbox, appearance);
        inbox.resize(900, 500);
        inbox.setMessages({ { u"m1"_s, u"Remy"_s, u"Mmmmmmmmmmmm mmmmmmmmmm"_s, true } });
        inbox.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inbox, TestWait::timeoutMs));
        QCOMPARE(inbox.bubbles().size(), 1);
        // The body in the thread wraps freely; the list's copy of it is cut to two lines.
        QWidget* box = nullptr;
        for (WorkText* text : inbox.findChildren<WorkText*>()) {
            if (text->text() == u"Mmmmmmmmmmmm mmmmmmmmmm"_s && text->font() == AppFont::ui(12.5))
                box = text->parentWidget();
        }
        QVERIFY(box);
        QVERIFY2(lightnessSpread(box) > 100, "the text vanishes on its fill");
    }

    void prepareNamesItsOwnCard()
    {
        WorkAgentsSurface agents(QColor::fromRgb(0x765FA3));
        agents.resize(700, 600);
        agents.setAgents({});
        QVERIFY(agents.showsEmptyState());
        const WorkAgentSeed second { u"a2"_s, u"Reviewer"_s, u"codex"_s, u"running"_s };
        agents.setAgents({ { u"a1"_s, u"Writer"_s, u"claude"_s, u"draft"_s }, second });
        QVERIFY(!agents.showsEmptyState());
        QSignalSpy prepared(&agents, &WorkAgentsSurface::prepareRequested);
        agents.prepareButtons().at(1)->click();
        agents.prepareButtons().at(1)->click();
        QCOMPARE(prepared.size(), 2);
        QCOMPARE(prepared.at(0).at(0).value<WorkAgentSeed>(), second);
    }

    // A card for an agent stored without a name is still titled; what it prepares keeps the stored (empty) name.
    void aNamelessAgentsCardIsTitled()
    {
        WorkAgentsSurface agents(QColor::fromRgb(0x765FA3));
        agents.resize(700, 600);
        const WorkAgentSeed nameless { u"a1"_s, QString(), u"codex"_s, u"idle"_s };
        agents.setAgents({ nameless });
        QStringList texts;
        for (const WorkText* text : agents.findChildren<WorkText*>())
            texts << text->text();
        QVERIFY2(texts.contains(u"Unnamed agent"_s), qPrintable(texts.join(u" | "_s)));
        QSignalSpy prepared(&agents, &WorkAgentsSurface::prepareRequested);
        agents.prepareButtons().at(0)->click();
        QCOMPARE(prepared.at(0).at(0).value<WorkAgentSeed>(), nameless);
    }

    // As many columns of at least 220 px as fit, all of one width, whatever a card holds: a tool name wider than a
    // column neither widens its own column nor pushes the grid past the view.
    void agentColumnsShareTheWidthEqually_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrower than two columns") << 460 << 1;
        QTest::newRow("two columns") << 700 << 2;
        QTest::newRow("four columns") << 980 << 4;
    }
    void agentColumnsShareTheWidthEqually()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        WorkAgentsSurface agents(QColor::fromRgb(0x765FA3));
        agents.resize(width, 600);
        QList<WorkAgentSeed> seeds;
        for (int i = 0; i < 8; ++i)
            seeds.append(
                { u"a%1"_s.arg(i), u"Agent %1"_s.arg(i), i == 0 ? QString(120, u't') : u"codex"_s, u"idle"_s });
        agents.setAgents(seeds);
        agents.show();
        QVERIFY(QTest::qWaitForWindowExposed(&agents, TestWait::timeoutMs));
        QList<QWidget*> cards;
        for (QAbstractButton* button : agents.prepareButtons())
            cards.append(button->parentWidget()->parentWidget());
        QTRY_VERIFY(cards.constFirst()->width() >= WorkAgentsSurface::minimumColumnWidth);
        const int top = cards.constFirst()->y();
        int inFirstRow = 0;
        for (QWidget* card : std::as_const(cards)) {
            QVERIFY(qAbs(card->width() - cards.constFirst()->width()) <= 1);
            QVERIFY(card->geometry().right() < agents.viewport()->width());
            inFirstRow += card->y() == top ? 1 : 0;
        }
        QCOMPARE(inFirstRow, columns);
    }
};

PAVONET_TEST_CLASS(TestWorkInboxSurface)
} // namespace TestWorkInboxSurfaceFile
#include "TestWorkInboxSurface.moc"
