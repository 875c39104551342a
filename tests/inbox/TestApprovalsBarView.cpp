#include "db/DraftQueries.h"
#include "inbox/ApprovalsBarView.h"

#include "TestRegistry.h"
#include "inbox/ApprovalsBarModel.h"
#include "inbox/InboxFixture.h"
#include "inbox/InboxViewButton.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestApprovalsBarView final : public QObject
{
    Q_OBJECT

private slots:
    void rowsOfferWhatTheirStatusAllows_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("primary"); // empty: a status label instead
        QTest::addColumn<QString>("statusLabel");
        QTest::addColumn<bool>("discard");
        QTest::addColumn<bool>("reason");

        QTest::newRow("pending") << "pending"
                                 << "Approve & Send"
                                 << "" << true << false;
        QTest::newRow("failed") << "failed"
                                << "Retry Send"
                                << "" << true << true;
        QTest::newRow("sending") << "sending"
                                 << ""
                                 << "sending" << false << false;
    }

    void rowsOfferWhatTheirStatusAllows()
    {
        QFETCH(QString, status);
        QFETCH(QString, primary);
        QFETCH(QString, statusLabel);
        QFETCH(bool, discard);
        QFETCH(bool, reason);

        InboxFixture f;
        const QString conversation = f.addConversation(u"WHATSAPP"_s, u"a"_s, u"111"_s, u"Ann"_s, msAt(15, 9));
        QVERIFY(DraftQueries(f.db()).queueDraft(conversation, u"Hello"_s, u"compose"_s).ok());
        f.database.engineExec(u"UPDATE outbound_draft SET status='%1', error='   ', updated_at=%2;"_s.arg(status).arg(
            QDateTime::currentMSecsSinceEpoch()));
        ApprovalsBarModel model(f.dispatcher);
        ApprovalsBarView view(&model);
        QVERIFY(view.isHidden());
        f.dispatcher.refreshDrafts();
        QVERIFY(!view.isHidden());
        QCOMPARE(view.rows().size(), 1);
        QWidget* row = view.rows().constFirst();

        auto* button = row->findChild<InboxViewButton*>(u"primaryButton"_s);
        QCOMPARE(button ? button->text() : QString(), primary);
        // A screen reader says the title as shown, "&" included.
        if (button)
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), primary);
        auto* label = row->findChild<QLabel*>(u"statusLabel"_s);
        QCOMPARE(label ? label->text() : QString(), statusLabel);
        QCOMPARE(row->findChild<InboxViewButton*>(u"discardButton"_s) != nullptr, discard);
        QCOMPARE(row->findChild<QWidget*>(u"failureReason"_s) != nullptr, reason);

        if (button) {
            QSignalSpy confirm(&view, &ApprovalsBarView::confirmRequested);
            button->click();
            QCOMPARE(confirm.size(), 1);
            QCOMPARE(confirm.constFirst().at(0).value<PendingDraft>().body, u"Hello"_s);
        }
    }

    // Up to 50 drafts can wait: the bar stays a few rows high and scrolls to the last one, while one draft takes just
    // its row.
    void manyDraftsScrollInsideABoundedBar_data()
    {
        QTest::addColumn<int>("drafts");
        QTest::newRow("one") << 1;
        QTest::newRow("fifty") << 50;
    }
    void manyDraftsScrollInsideABoundedBar()
    {
        QFETCH(int, drafts);
        InboxFixture f;
        for (int i = 0; i < drafts; ++i) {
            const QString conversation = f.addConversation(u"WHATSAPP"_s, u"a"_s, QString::number(100 + i),
                                                           u"Person %1"_s.arg(i), msAt(15, 9) + i);
            QVERIFY(DraftQueries(f.db()).queueDraft(conversation, u"Hello "_s.repeated(40), u"compose"_s).ok());
        }
        ApprovalsBarModel model(f.dispatcher);
        ApprovalsBarView view(&model);
        view.resize(1000, 600);
        f.dispatcher.refreshDrafts();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QCOMPARE(view.rows().size(), drafts);
        auto* scroll = view.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QVERIFY(view.sizeHint().height() <= view.maximumRowsHeight() + 1);
        if (drafts == 1) {
            QCOMPARE(scroll->height(), view.rows().constFirst()->height());
            return;
        }
        QCOMPARE(scroll->height(), view.maximumRowsHeight());
        QWidget* last = view.rows().constLast();
        scroll->ensureWidgetVisible(last);
        QTRY_VERIFY(
            scroll->viewport()->rect().contains(QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size())));
    }
};

PAVONET_TEST_CLASS(TestApprovalsBarView)
#include "TestApprovalsBarView.moc"
