#include "TestRegistry.h"

#include "doubles/HeldKey.h"
#include "doubles/UserPointer.h"
#include "ui/SinglePress.h"
#include "work/kit/WorkColors.h"
#include "work/kit/WorkRowIconButton.h"
#include "work/rows/WorkReviewRows.h"
#include "work/surfaces/WorkApprovalsSurface.h"
#include "work/surfaces/WorkQueueCard.h"
#include "work/surfaces/WorkSafetyPanel.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QtTest>

namespace TestWorkApprovalsSurfaceFile {
namespace {
using namespace Qt::StringLiterals;

const QColor accent = QColor::fromRgb(0x765FA3);

QStringList symbols(const WorkReviewRow* row)
{
    QStringList names;
    for (const WorkRowIconButton* button : row->buttons())
        names.append(button->systemName());
    return names;
}
} // namespace

class TestWorkApprovalsSurface final : public QObject
{
    Q_OBJECT

private slots:
    void emptyQueuesSayWhy()
    {
        WorkApprovalsSurface surface(accent);
        QCOMPARE(surface.askQueue()->badgeText(), u"none"_s);
        QVERIFY(surface.askQueue()->showsEmpty());
        QCOMPARE(surface.decisionQueue()->badgeText(), u"clear"_s);
        QCOMPARE(surface.decisionQueue()->badgeColor(), accent);
        QVERIFY(surface.decisionQueue()->showsEmpty());
        QCOMPARE(surface.openWork()->badgeText(), u"0"_s);
        QVERIFY(surface.openWork()->showsEmpty());
        QVERIFY(surface.safetyPanel()->decisionRows().isEmpty());
    }

    // The badge's colour says what its text counts: high-risk decisions past the fifty loaded, proposed low ones
    // first, still make it red.
    void aHighRiskDecisionPastTheLoadedOnesMakesTheBadgeRed()
    {
        WorkApprovalsSurface surface(accent);
        const WorkDecisionSeed low { u"d1"_s, u"Tidy"_s, u"proposed"_s, u"low"_s, u""_s };
        surface.setData({}, {}, { low }, WorkQueueTotals { 0, 0, 0, 80, 2 });
        QCOMPARE(surface.decisionQueue()->badgeText(), u"2 high"_s);
        QCOMPARE(surface.decisionQueue()->badgeColor(), QColor::fromRgb(WorkColors::red));
    }

    // Qt hands the second press of a quick double click over as a double-click event, which decides nothing: the
    // row may not have been read again yet, and its button would ask for the same decision twice.
    void secondPressOfADoubleClickDecidesNothing()
    {
        WorkApprovalsSurface surface(accent);
        const WorkDecisionSeed first { u"d1"_s, u"Pay Kim"_s, u"proposed"_s, u"money"_s, u""_s };
        surface.setData({}, {}, { first });
        surface.resize(900, 700);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface, TestWait::timeoutMs));
        QSignalSpy decided(&surface, &WorkApprovalsSurface::decisionStatusRequested);
        UserPointer::over(surface.decisionRows().at(0)->buttons().at(0)).doubleClick();
        QCOMPARE(decided.size(), 1);
        QCOMPARE(decided.at(0).at(0).value<WorkDecisionSeed>(), first);
    }

    // The decision approved goes to the top of the queue and the other one would slide under the pointer: two clicks
    // 0.7 s apart approve the one the user saw; the queue takes its new order once the pointer leaves it.
    void slowDoubleClickApprovesTheDecisionUnderThePointerOnly()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* surface = new WorkApprovalsSurface(accent);
        layout->addWidget(surface, 1);
        auto* outside = new QWidget;
        outside->setFixedWidth(80);
        layout->addWidget(outside);
        const WorkDecisionSeed first { u"d1"_s, u"Pay Kim"_s, u"proposed"_s, u"money"_s, u""_s };
        WorkDecisionSeed second { u"d2"_s, u"Pay Lee"_s, u"proposed"_s, u"money"_s, u""_s };
        surface->setData({}, {}, { first, second });
        QStringList decided;
        connect(surface, &WorkApprovalsSurface::decisionStatusRequested, surface,
                [&](const WorkDecisionSeed& decision, const QString& status) {
                    decided << decision.id;
                    second.status = status;
                    surface->setData({}, {}, { second, first }); // the read after the write
                });
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::timeoutMs));
        QPointer<WorkDecisionReviewRow> row = surface->decisionRows().at(1);
        const UserPointer approve = UserPointer::over(row->buttons().at(0));
        const QRect place = row->geometry();
        approve.move();
        approve.click();
        approve.click(700);
        QCOMPARE(decided, QStringList { u"d2"_s });
        QCOMPARE(row->geometry(), place);
        QCOMPARE(row->badgeText(), u"approved"_s);
        QVERIFY(!row->isEnabled());

        UserPointer::over(outside).move();
        QCOMPARE(surface->decisionRows().constFirst(), row.data());
        QVERIFY(row->isEnabled());
    }

    // Space held on a focused Approve decides one decision: the decided row loses its buttons and the focus moves on
    // to the next row's Approve, where each repeat the keyboard sends would decide another.
    void heldSpaceOnApproveDecidesOnce()
    {
        SinglePress::install();
        WorkApprovalsSurface surface(accent);
        QList<WorkDecisionSeed> decisions;
        for (int i = 0; i < 5; ++i)
            decisions << WorkDecisionSeed { u"d%1"_s.arg(i), u"Pay %1"_s.arg(i), u"proposed"_s, u"money"_s, u""_s };
        surface.setData({}, {}, decisions);
        QStringList decided;
        connect(&surface, &WorkApprovalsSurface::decisionStatusRequested, &surface,
                [&](const WorkDecisionSeed& decision, const QString& status) {
                    decided << decision.id;
                    for (WorkDecisionSeed& seed : decisions) {
                        if (seed.id == decision.id)
                            seed.status = status;
                    }
                    surface.setData({}, {}, decisions); // the read after the write
                });
        surface.resize(900, 900);
        surface.show();
        QVERIFY(QTest::qWaitForWindowActive(&surface));
        surface.decisionRows().at(0)->buttons().at(0)->setFocus();
        HeldKey::hold(Qt::Key_Space, 8, [] { QCoreApplication::sendPostedEvents(); });
        QCOMPARE(decided, QStringList { u"d0"_s });
    }

    // Buttons only on proposed decisions and on items not done; each press names its own row's record.
    void reviewButtonsFollowTheStatus()
    {
        WorkApprovalsSurface surface(accent);
        const WorkDecisionSeed proposed { u"d1"_s, u"Pay Kim"_s, u"Proposed"_s, u"Money"_s, u"pay 100"_s };
        const WorkDecisionSeed approved { u"d2"_s, u"Send brief"_s, u"approved"_s, u"external"_s, u"send"_s };
        const WorkDecisionSeed low { u"d3"_s, u"Tidy"_s, u"rejected"_s, u"low"_s, u""_s };
        const WorkDecisionSeed fourth { u"d4"_s, u"Later"_s, u"proposed"_s, u""_s, u""_s };
        const WorkItemSeed done { u"i1"_s, u"task"_s, u"Filed"_s, u"Done"_s, u"high"_s, {}, {}, {} };
        const WorkItemSeed closed { u"i2"_s, u"task"_s, u"Old"_s, u"closed"_s, u"low"_s, {}, {}, {} };
        surface.setData({ done, closed }, {}, { proposed, approved, low, fourth });

        QCOMPARE(surface.decisionQueue()->badgeText(), u"2 high"_s);
        QCOMPARE(surface.decisionQueue()->badgeColor(), QColor::fromRgb(WorkColors::red));
        const QList<WorkDecisionReviewRow*>& decisions = surface.decisionRows();
        QCOMPARE(decisions.size(), 4);
        QCOMPARE(symbols(decisions.at(0)), (QStringList { u"checkmark"_s, u"xmark"_s }));
        QCOMPARE(decisions.at(0)->line2(), u"Proposed \u00B7 pay 100"_s);
        QVERIFY(symbols(decisions.at(1)).isEmpty());
        QCOMPARE(decisions.at(1)->badgeText(), u"approved"_s);

        QSignalSpy decided(&surface, &WorkApprovalsSurface::decisionStatusRequested);
        decisions.at(0)->buttons().at(0)->click();
        decisions.at(3)->buttons().at(1)->click();
        QCOMPARE(decided.size(), 2);
        QCOMPARE(decided.at(0).at(0).value<WorkDecisionSeed>(), proposed);
        QCOMPARE(decided.at(0).at(1).toString(), u"approved"_s);
        QCOMPARE(decided.at(1).at(0).value<WorkDecisionSeed>(), fourth);
        QCOMPARE(decided.at(1).at(1).toString(), u"rejected"_s);

        const QList<WorkItemReviewRow*>& items = surface.itemRows();
        QCOMPARE(items.at(0)->badgeText(), u"done"_s);
        QCOMPARE(items.at(0)->badgeColor(), QColor::fromRgb(WorkColors::green));
        QCOMPARE(symbols(items.at(1)), QStringList { u"checkmark.circle"_s });
        QSignalSpy markedDone(&surface, &WorkApprovalsSurface::itemDoneRequested);
        items.at(1)->buttons().at(0)->click();
        QCOMPARE(markedDone.size(), 1);
        QCOMPARE(markedDone.at(0).at(0).value<WorkItemSeed>(), closed);

        // The safety panel lists the first three decisions whatever their status.
        QCOMPARE(
            surface.safetyPanel()->decisionRows(),
            (QStringList { u"Money|Pay Kim|Proposed"_s, u"external|Send brief|approved"_s, u"low|Tidy|rejected"_s }));

        // Decided on the next read: the row keeps its place and shows the status.
        WorkDecisionSeed decided0 = proposed;
        decided0.status = u"approved"_s;
        surface.setData({}, {}, { decided0 });
        QCOMPARE(surface.decisionRows().first(), decisions.at(0));
        QCOMPARE(surface.decisionRows().first()->badgeText(), u"approved"_s);
        QVERIFY(surface.openWork()->showsEmpty());
    }

    void asksShowWhereTheyWait()
    {
        WorkApprovalsSurface surface(accent);
        OpsAskRow open;
        open.id = u"a1"_s;
        open.status = u"OPEN"_s;
        open.urgency = u"high"_s;
        open.question = u"Pay early?"_s;
        OpsAskRow answered = open;
        answered.id = u"a2"_s;
        answered.status = u"answered"_s;
        surface.setData({}, { open, answered }, {});
        QCOMPARE(surface.askQueue()->badgeText(), u"1 awaiting"_s);
        QCOMPARE(surface.askRows().at(0)->line2(), u"awaiting answer \u00B7 no project/agent attached"_s);
        QCOMPARE(surface.askRows().at(0)->badgeText(), u"open"_s);
        QCOMPARE(surface.askRows().at(0)->badgeColor(), QColor::fromRgb(WorkColors::amber));
        QCOMPARE(surface.askRows().at(1)->line2(), u"answered by agent"_s);
        QCOMPARE(surface.askRows().at(1)->badgeText(), u"answered"_s);
        QCOMPARE(surface.askRows().at(1)->badgeColor(), accent);
    }
};

PAVONET_TEST_CLASS(TestWorkApprovalsSurface)
} // namespace TestWorkApprovalsSurfaceFile
#include "TestWorkApprovalsSurface.moc"
