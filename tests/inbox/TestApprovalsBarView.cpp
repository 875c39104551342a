#include "db/DraftQueries.h"
#include "inbox/ApprovalsBarView.h"

#include "TestRegistry.h"
#include "inbox/ApprovalsBarModel.h"
#include "inbox/InboxFixture.h"
#include "inbox/InboxViewButton.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>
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

    // A decision made from the keyboard leaves the focus in the list, at the row that took the decided one's place,
    // not on the first control of the window: a decided draft that stays listed while it is sent has nothing left to
    // press, one decided at the end of the list gives way to the row above, and the last one to what follows the bar.
    // A change to another row leaves the focus where it is.
    void aDecisionLeavesTheFocusAtTheRowThatTookItsPlace()
    {
        InboxFixture f;
        for (int i = 0; i < 5; ++i) {
            const QString conversation = f.addConversation(u"WHATSAPP"_s, u"a"_s, QString::number(100 + i),
                                                           u"Person %1"_s.arg(i), msAt(15, 9) + i);
            QVERIFY(DraftQueries(f.db()).queueDraft(conversation, u"Hello"_s, u"compose"_s).ok());
        }
        ApprovalsBarModel model(f.dispatcher);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new ApprovalsBarView(&model, &window);
        layout->addWidget(view);
        auto* after = new QLineEdit(&window);
        layout->addWidget(after);
        window.resize(1000, 600);
        f.dispatcher.refreshDrafts();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::timeoutMs));
        const auto button = [view](int row, const QString& name) {
            return view->rows().value(row) ? view->rows().value(row)->findChild<QWidget*>(name) : nullptr;
        };
        const auto draftOf = [](const QWidget* focus) {
            return focus && focus->parentWidget() ? focus->parentWidget()->objectName() : QString();
        };
        // What another program's write of the decision does to the list ("draft:" and the id name a row).
        const auto decide = [&f](const QString& row, const QString& status) {
            QVERIFY(f.database.engineExec(
                u"UPDATE outbound_draft SET status='%1', updated_at=%2 WHERE id='%3';"_s.arg(status)
                    .arg(QDateTime::currentMSecsSinceEpoch())
                    .arg(row.mid(6))));
            f.dispatcher.refreshDrafts();
        };
        QCOMPARE(view->rows().size(), 5);
        const QString second = view->rows().at(1)->objectName();
        const QString third = view->rows().at(2)->objectName();
        const QString last = view->rows().at(4)->objectName();

        // Another row decided while the user types below the bar, or while the focus is on another row: it stays.
        after->setFocus(Qt::TabFocusReason);
        decide(last, u"sending"_s);
        QCOMPARE(QApplication::focusWidget(), after);
        button(0, u"discardButton"_s)->setFocus(Qt::TabFocusReason);
        decide(last, u"sent"_s);
        QCOMPARE(view->rows().size(), 4);
        QCOMPARE(QApplication::focusWidget(), button(0, u"discardButton"_s));

        button(1, u"primaryButton"_s)->setFocus(Qt::TabFocusReason);

        // Sent, it goes to the end of the list, a row without buttons.
        decide(second, u"sending"_s);
        QCOMPARE(view->rows().size(), 4);
        QCOMPARE(draftOf(QApplication::focusWidget()), third);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"primaryButton"_s);

        decide(second, u"sent"_s);
        QCOMPARE(view->rows().size(), 3);
        QCOMPARE(draftOf(QApplication::focusWidget()), third);

        button(2, u"discardButton"_s)->setFocus(Qt::TabFocusReason);
        decide(draftOf(QApplication::focusWidget()), u"rejected"_s);
        QCOMPARE(QApplication::focusWidget(), button(1, u"discardButton"_s));

        QStringList left;
        for (const QWidget* row : view->rows())
            left << row->objectName();
        for (const QString& row : std::as_const(left))
            decide(row, u"rejected"_s);
        QVERIFY(view->isHidden());
        QCOMPARE(QApplication::focusWidget(), after);
    }
};

PAVONET_TEST_CLASS(TestApprovalsBarView)
#include "TestApprovalsBarView.moc"
