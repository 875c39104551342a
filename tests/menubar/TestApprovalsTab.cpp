#include "menubar/ApprovalsTab.h"

#include "TestRegistry.h"
#include "base/Scheduler.h"
#include "calendar/CallRecorder.h"
#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "doubles/UserPointer.h"
#include "engines/ApprovalsStore.h"
#include "engines/EngineFixture.h"
#include "menubar/ApprovalsTabController.h"
#include "menubar/DrawnRows.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/ProposalController.h"
#include "ui/MessageBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;
using DraftState = ApprovalsTabController::DraftState;

// The tab over a real engine manager and database; the undo windows run on the fixture's manual clock.
struct TabFixture
{
    EngineFixture f;
    CallRecorder calls;
    ApprovalsStore store { f.database.db(), &f.notifier, f.scheduler };
    MenuBarPanelState state;
    ApprovalsTabController controller { &f.dispatcher, &calls, &store, state };

    TabFixture()
    {
        calls.setDb(&f.database.db());
        store.attach(&f.dispatcher, &calls);
    }

    QString queueDraft(const QString& text, const QString& status = u"pending"_s)
    {
        LocalDB& db = f.database.db();
        const QString conversation
            = ContactQueries(db).ensureConversation(u"WHATSAPP"_s, u"acct"_s, u"chat-1"_s, u"Ada"_s).value();
        if (!DraftQueries(db).queueDraft(conversation, text, u"test"_s).ok())
            return {};
        const QString id
            = f.database.engineScalar(u"SELECT id FROM outbound_draft WHERE body='%1'"_s.arg(text)).value_or(QString());
        if (status != u"pending"_s)
            f.database.engineExec(u"UPDATE outbound_draft SET status='%1' WHERE id='%2'"_s.arg(status, id));
        f.dispatcher.refreshDrafts();
        return id;
    }

    PendingDraft draft(const QString& id) const
    {
        for (const PendingDraft& draft : controller.drafts()) {
            if (draft.id == id)
                return draft;
        }
        return {};
    }

    QString column(const QString& id, const QString& name)
    {
        return f.database.engineScalar(u"SELECT %1 FROM outbound_draft WHERE id='%2'"_s.arg(name, id))
            .value_or(u"no row"_s);
    }

    void insertDecision(const QString& id, const QString& risk)
    {
        f.database.engineExec(u"INSERT INTO work_decision(id, module, title, status, proposal, rationale, risk, "
                              "updated_at) VALUES('%1', 'gtm', 'Send the offer', 'proposed', '', '', '%2', "
                              "'2025-01-01T00:00:00Z');"_s.arg(id, risk));
    }

    int failureNotices() const
    {
        int count = 0;
        for (const SystemNotifier::Request& request : f.desktop.posted())
            count += request.userInfo.value(u"approvalKind"_s).toString() == u"approval_error"_s ? 1 : 0;
        return count;
    }
};

QStringList pills(QWidget* tab)
{
    QStringList texts;
    for (QLabel* pill : tab->findChildren<QLabel*>(u"countPill"_s))
        texts << pill->text();
    return texts;
}
} // namespace

class TestApprovalsTab final : public QObject
{
    Q_OBJECT

private slots:
    void draftRowsTakeTheFirstStateThatHolds()
    {
        TabFixture t;
        const QString pending = t.queueDraft(u"one"_s);
        const QString failed = t.queueDraft(u"two"_s, u"failed"_s);
        const QString sending = t.queueDraft(u"three"_s, u"sending"_s);
        const QString placed = t.queueDraft(u"four"_s, u"placed"_s);
        QCOMPARE(t.controller.drafts().size(), 4);
        // Sending and placed are listed but not counted; failed in capitals is failed.
        QCOMPARE(t.controller.actionableDraftCount(), 2);
        PendingDraft shouting = t.draft(failed);
        shouting.status = u"FAILED"_s;
        QVERIFY(ApprovalsTabController::isFailed(shouting));
        QCOMPARE(shouting.statusLabel(), u"failed"_s);
        QCOMPARE(t.draft(placed).statusLabel(), u"Placed \u2014 awaiting LinkedIn confirmation"_s);

        QCOMPARE(t.controller.draftState(t.draft(pending)), DraftState::Open);
        QCOMPARE(t.controller.draftState(t.draft(sending)), DraftState::Sending);
        t.controller.editDraft(t.draft(sending));
        QCOMPARE(t.controller.draftState(t.draft(sending)), DraftState::Editing);
        // Editing another draft moves the editor and drops the unsaved text.
        t.state.setEditDraftText(u"unsaved"_s);
        t.controller.editDraft(t.draft(pending));
        QCOMPARE(t.controller.draftState(t.draft(sending)), DraftState::Sending);
        QCOMPARE(t.state.editDraftText(), u"one"_s);
        // An armed draft shows its undo even while edited.
        t.controller.approveDraft(pending);
        QCOMPARE(t.controller.draftState(t.draft(pending)), DraftState::Armed);
        t.controller.approveDraft(failed);
        QCOMPARE(t.controller.draftState(t.draft(failed)), DraftState::Armed);
    }

    void undoInsideTheWindowLeavesTheDraftPending()
    {
        TabFixture t;
        const QString id = t.queueDraft(u"hello"_s);
        t.controller.approveDraft(id);
        t.f.scheduler.advance(2000);
        QCOMPARE(t.controller.draftState(t.draft(id)), DraftState::Armed);
        t.controller.undoDraft(id);
        QCOMPARE(t.controller.draftState(t.draft(id)), DraftState::Open);
        t.f.scheduler.advance(ApprovalsTabController::undoWindowMs);
        QCOMPARE(t.column(id, u"status"_s), u"pending"_s);

        // Without an undo the window ends in an approval.
        t.controller.approveDraft(id);
        t.f.scheduler.advance(ApprovalsTabController::undoWindowMs - 1);
        QCOMPARE(t.column(id, u"status"_s), u"pending"_s);
        t.f.scheduler.advance(1);
        QVERIFY(t.column(id, u"status"_s) != u"pending"_s);
    }

    void saveStoresTheTrimmedTextAndNeedsSomeText()
    {
        TabFixture t;
        const QString id = t.queueDraft(u"old"_s);
        t.controller.editDraft(t.draft(id));
        t.state.setEditDraftText(u" \n\t"_s);
        QVERIFY(!t.controller.canSave());
        t.controller.saveDraft(id);
        QCOMPARE(t.state.editingDraftId(), std::optional<QString>(id));
        QCOMPARE(t.column(id, u"body"_s), u"old"_s);

        t.state.setEditDraftText(u"  new text \n\n"_s);
        t.controller.saveDraft(id);
        QVERIFY(!t.state.editingDraftId());
        QCOMPARE(t.column(id, u"body"_s), u"new text"_s);

        // A placed draft keeps its body; the editor closes all the same.
        const QString placed = t.queueDraft(u"placed body"_s, u"placed"_s);
        t.controller.editDraft(t.draft(placed));
        t.state.setEditDraftText(u"changed"_s);
        t.controller.saveDraft(placed);
        QVERIFY(!t.state.editingDraftId());
        QCOMPARE(t.column(placed, u"body"_s), u"placed body"_s);
    }

    void rejectMarksTheDraftAndWithoutEngineAnnouncesTheFailure()
    {
        TabFixture t;
        const QString id = t.queueDraft(u"bye"_s);
        t.controller.approveDraft(id);
        t.controller.rejectDraft(id);
        QCOMPARE(t.column(id, u"status"_s), u"rejected"_s);
        QVERIFY(t.store.armedDrafts().isEmpty());

        const QString other = t.queueDraft(u"again"_s);
        ApprovalsStore detached { t.f.database.db(), &t.f.notifier, t.f.scheduler };
        ApprovalsTabController controller { &t.f.dispatcher, &t.calls, &detached, t.state };
        controller.rejectDraft(other);
        QCOMPARE(t.column(other, u"status"_s), u"pending"_s);
        QCOMPARE(t.failureNotices(), 1);
    }

    void decisionsRecordTheOwnerAndAFailedWriteIsAnnounced()
    {
        TabFixture t;
        t.insertDecision(u"dec:gtm:0f8fad5b-d9cb-469f-a165-70867728950e"_s, u"money"_s);
        t.store.refresh();
        QCOMPARE(t.controller.decisions().size(), 1);
        QCOMPARE(ApprovalsTabController::decisionDetail(t.controller.decisions().constFirst()),
                 u"dec:gtm:0f8fad \u00B7 GTM \u00B7 money risk"_s);

        t.controller.decide(u"dec:gtm:0f8fad5b-d9cb-469f-a165-70867728950e"_s, true);
        QCOMPARE(t.f.database.engineScalar(u"SELECT status || ' ' || decided_by FROM work_decision"_s),
                 std::optional<QString>(u"approved Remy"_s));
        QVERIFY(t.controller.decisions().isEmpty());
        QCOMPARE(t.failureNotices(), 0);

        // With no engine attached the click fails aloud and nothing is written.
        t.insertDecision(u"dec:2"_s, u"high"_s);
        ApprovalsStore detached { t.f.database.db(), &t.f.notifier, t.f.scheduler };
        ApprovalsTabController controller { &t.f.dispatcher, &t.calls, &detached, t.state };
        controller.decide(u"dec:2"_s, false);
        QCOMPARE(t.failureNotices(), 1);
        QCOMPARE(t.f.database.engineScalar(u"SELECT status FROM work_decision WHERE id='dec:2'"_s),
                 std::optional<QString>(u"proposed"_s));
    }

    // Another program holds the write lock: Approve decides nothing and the tab says why, where it was pressed; the
    // next press that succeeds takes the message away.
    void approveUnderAHeldLockSaysWhyInTheTab()
    {
        TabFixture t;
        t.insertDecision(u"dec:a"_s, u"money"_s);
        t.store.refresh();
        ApprovalsTab tab(&t.controller, nullptr, t.state);
        tab.resize(480, 700);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab, TestWait::timeoutMs));
        const auto shownMessages = [&tab] {
            QStringList texts;
            for (MessageBar* bar : tab.findChildren<MessageBar*>()) {
                if (bar->isVisible())
                    texts << bar->text();
            }
            return texts;
        };
        QVERIFY(shownMessages().isEmpty());
        const auto approve = [&tab] {
            QPushButton* button = tab.findChild<QPushButton*>(u"approveButton"_s);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        };

        QVERIFY(t.f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        approve();
        QVERIFY(t.f.database.engineExec(u"COMMIT;"_s));
        QCOMPARE(t.f.database.engineScalar(u"SELECT status FROM work_decision"_s), u"proposed"_s);
        QCOMPARE(shownMessages(),
                 QStringList { u"Deciding the decision failed: the database is busy (another program is writing)"_s });

        approve();
        QCOMPARE(t.f.database.engineScalar(u"SELECT status FROM work_decision"_s), u"approved"_s);
        QVERIFY(shownMessages().isEmpty());
    }

    // Another program touches the database file while the user edits a draft: Save cannot store the edit while the
    // file is checked, and the editor stays with what was typed and the tab says why; Save once the check is done
    // stores it and closes the editor.
    void anEditStaysWhileTheFileIsChecked()
    {
        TabFixture t;
        const QString id = t.queueDraft(u"See you at 5"_s);
        ApprovalsTab tab(&t.controller, nullptr, t.state);
        tab.resize(480, 700);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab, TestWait::timeoutMs));
        QPushButton* edit = tab.findChild<QPushButton*>(u"editButton"_s);
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_VERIFY(tab.findChild<QPlainTextEdit*>(u"draftEditor"_s));
        QPlainTextEdit* editor = tab.findChild<QPlainTextEdit*>(u"draftEditor"_s);
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, u" or 6"_s);
        const auto save = [&tab] {
            QPushButton* button = tab.findChild<QPushButton*>(u"saveButton"_s);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        };
        const auto shownEdit = [&tab] {
            QPlainTextEdit* shown = tab.findChild<QPlainTextEdit*>(u"draftEditor"_s);
            return shown ? std::optional(shown->toPlainText()) : std::nullopt;
        };

        QVERIFY(t.f.database.touchFile());
        save();
        QTRY_COMPARE(shownEdit(), std::optional(u"See you at 5 or 6"_s));
        QCOMPARE(t.state.editingDraftId(), std::optional(id));
        QCOMPARE(t.controller.errorText(), u"Updating the draft failed: "_s + TempDatabase::checkingReason);
        const QList<MessageBar*> bars = tab.findChildren<MessageBar*>();
        QVERIFY(std::any_of(bars.cbegin(), bars.cend(), [&t](MessageBar* bar) {
            return bar->isVisible() && bar->text() == t.controller.errorText();
        }));
        QCOMPARE(t.column(id, u"body"_s), u"See you at 5"_s);

        QTRY_VERIFY(t.f.database.fileChecked());
        save();
        QCOMPARE(t.column(id, u"body"_s), u"See you at 5 or 6"_s);
        QTRY_COMPARE(shownEdit(), std::nullopt);
        QCOMPARE(t.controller.errorText(), QString());
    }

    // A decision's title comes from any writer of the table: an override in it reorders nothing in its row.
    void decisionTitleShowsAsAPlainLine()
    {
        TabFixture t;
        t.f.database.engineExec(u"INSERT INTO work_decision(id, module, title, status, risk, updated_at) VALUES("
                                "'dec:1', 'gtm', '\u202Eevil-prod\u202C', 'proposed', 'high', "
                                "'2025-01-01T00:00:00Z');"_s);
        t.store.refresh();
        ProposalController proposals { &t.calls, t.state };
        ApprovalsTab tab { &t.controller, &proposals, t.state };
        QWidget* row = tab.findChild<QWidget*>(u"decisionRow"_s);
        QVERIFY(row);
        QStringList texts;
        for (const QLabel* label : row->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(u"evil-prod"_s), qPrintable(texts.join(u'|')));
    }

    void riskColoursCompareExactly_data()
    {
        QTest::addColumn<QString>("risk");
        QTest::addColumn<int>("tone");
        QTest::newRow("money") << u"money"_s << int(ApprovalsTabController::RiskTone::Red);
        QTest::newRow("credential") << u"credential"_s << int(ApprovalsTabController::RiskTone::Red);
        QTest::newRow("external") << u"external"_s << int(ApprovalsTabController::RiskTone::Orange);
        QTest::newRow("high") << u"high"_s << int(ApprovalsTabController::RiskTone::Orange);
        QTest::newRow("Money") << u"Money"_s << int(ApprovalsTabController::RiskTone::Primary);
        QTest::newRow("empty") << QString() << int(ApprovalsTabController::RiskTone::Primary);
    }

    void riskColoursCompareExactly()
    {
        QFETCH(QString, risk);
        QFETCH(int, tone);
        QCOMPARE(int(ApprovalsTabController::riskTone(risk)), tone);
    }

    void tabShowsAllClearSectionsAndCollapses()
    {
        TabFixture t;
        ProposalController proposals { &t.calls, t.state };
        ApprovalsTab tab { &t.controller, &proposals, t.state };
        QVERIFY(tab.findChild<QWidget*>(u"menuCard"_s));
        QCOMPARE(pills(&tab), (QStringList { u"clear"_s, u"clear"_s, u"clear"_s }));

        // Only a draft being sent: no all-clear card, the section lists it and counts nothing.
        t.queueDraft(u"on its way"_s, u"sending"_s);
        tab.refresh();
        QVERIFY(!tab.findChild<QWidget*>(u"menuCard"_s)->isVisibleTo(&tab));
        QCOMPARE(pills(&tab).constFirst(), u"clear"_s);
        QVERIFY(tab.findChild<QWidget*>(u"sendingLabel"_s));

        t.queueDraft(u"a"_s, u"failed"_s);
        t.queueDraft(u"b"_s, u"failed"_s);
        t.queueDraft(u"c"_s);
        tab.refresh();
        QCOMPARE(pills(&tab).constFirst(), u"3 pending"_s);
        QCOMPARE(shownRows(&tab, u"draftRow"_s), 4);
        QStringList approveTitles;
        for (QPushButton* button : tab.findChildren<QPushButton*>(u"approveButton"_s))
            approveTitles << button->text();
        approveTitles.sort();
        QCOMPARE(approveTitles, (QStringList { u"Approve"_s, u"Retry"_s, u"Retry"_s }));

        QWidget* drafts = tab.findChild<QWidget*>(u"section_drafts"_s);
        drafts->findChild<QPushButton*>(u"sectionHeader"_s)->click();
        tab.refresh();
        QCOMPARE(shownRows(&tab, u"draftRow"_s), 0);
        QCOMPARE(pills(&tab).constFirst(), u"3 pending"_s);
        tab.findChild<QWidget*>(u"section_drafts"_s)->findChild<QPushButton*>(u"sectionHeader"_s)->click();
        tab.refresh();
        QCOMPARE(shownRows(&tab, u"draftRow"_s), 4);
    }

    void aRefreshDrawsAgainOnlyTheDraftThatChanged()
    {
        TabFixture t;
        ProposalController proposals { &t.calls, t.state };
        t.queueDraft(u"a"_s);
        const QString b = t.queueDraft(u"b"_s);
        t.queueDraft(u"c"_s);
        ApprovalsTab tab { &t.controller, &proposals, t.state };
        const QList<QPointer<QWidget>> first = drawnRows(&tab, u"draftRow"_s);
        const QList<QPointer<QWidget>> headers = drawnRows(&tab, u"sectionHeader"_s);
        QCOMPARE(first.size(), 3);
        QCOMPARE(headers.size(), 3);

        t.f.dispatcher.refreshDrafts();
        tab.refresh();
        QCoreApplication::processEvents();
        QCOMPARE(drawnRows(&tab, u"draftRow"_s), first);
        QCOMPARE(drawnRows(&tab, u"sectionHeader"_s), headers);

        // Approved, the draft waits out its undo window: its row offers Undo, the counts and the others stay.
        t.controller.approveDraft(b);
        tab.refresh();
        const auto gone = [](const QList<QPointer<QWidget>>& rows) {
            return std::count_if(rows.begin(), rows.end(), [](const QPointer<QWidget>& row) { return !row; });
        };
        QTRY_COMPARE(gone(first), 1);
        const qsizetype redrawn
            = std::find_if(first.begin(), first.end(), [](const QPointer<QWidget>& row) { return !row; })
            - first.begin();
        const QList<QPointer<QWidget>> after = drawnRows(&tab, u"draftRow"_s);
        QCOMPARE(after.size(), 3);
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (i != redrawn)
                QCOMPARE(after.at(i), first.at(i));
        }
        QVERIFY(after.at(redrawn)->findChild<QPushButton*>(u"undoButton"_s));
        QCOMPARE(drawnRows(&tab, u"sectionHeader"_s), headers);
    }

    // Space on a draft's Edit opens its editor with the keyboard in it: the keys typed next land in the text, where
    // the editor was left without the keyboard and the spaces pressed "Approve" on the draft below. Closing the
    // editor, by Save or Cancel, gives the keyboard back to the row's Edit.
    void editTakesTheKeyboardIntoTheEditorAndBack_data()
    {
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<QString>("stored");
        QTest::newRow("save") << u"saveButton"_s << u"first  ok"_s;
        QTest::newRow("cancel") << u"cancelButton"_s << u"first"_s;
    }

    void editTakesTheKeyboardIntoTheEditorAndBack()
    {
        QFETCH(QString, closeWith);
        QFETCH(QString, stored);
        TabFixture t;
        const QString first = t.queueDraft(u"first"_s);
        const QString second = t.queueDraft(u"second"_s);
        ProposalController proposals { &t.calls, t.state };
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* tab = new ApprovalsTab(&t.controller, &proposals, t.state);
        auto* scroll = new QScrollArea; // as the panel shows it
        scroll->setWidgetResizable(true);
        scroll->setWidget(tab);
        layout->addWidget(scroll);
        window.resize(480, 900);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::timeoutMs));
        const auto rowOf = [tab](const QString& body) -> QWidget* {
            for (const QPointer<QWidget>& row : drawnRows(tab, u"draftRow"_s)) {
                for (const QLabel* label : row->findChildren<QLabel*>()) {
                    if (label->text() == body)
                        return row;
                }
                if (const auto* editor = row->findChild<QPlainTextEdit*>(); editor && editor->toPlainText() == body)
                    return row;
            }
            return nullptr;
        };
        // A key goes where the keyboard is.
        const auto type = [](Qt::Key key) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClick(focused, key);
        };
        QPushButton* edit = rowOf(u"first"_s)->findChild<QPushButton*>(u"editButton"_s);
        edit->setFocus(Qt::TabFocusReason);
        type(Qt::Key_Space);
        QTRY_VERIFY(qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()));
        auto* editor = static_cast<QPlainTextEdit*>(QApplication::focusWidget());
        QVERIFY(rowOf(u"first"_s)->isAncestorOf(editor));
        for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Space, Qt::Key_O, Qt::Key_K })
            type(key);
        QCOMPARE(editor->toPlainText(), u"first  ok"_s);
        for (const QString& id : { first, second })
            QCOMPARE(t.controller.draftState(t.draft(id)), id == first ? DraftState::Editing : DraftState::Open);

        // Tab goes from the editor to its buttons.
        type(Qt::Key_Tab);
        if (closeWith == u"cancelButton"_s)
            type(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), closeWith);
        type(Qt::Key_Space);
        QTRY_VERIFY(t.controller.draftState(t.draft(first)) != DraftState::Editing);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), u"editButton"_s);
        QVERIFY(rowOf(stored)->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(t.column(first, u"body"_s), stored);
        for (const QString& id : { first, second }) {
            QCOMPARE(t.controller.draftState(t.draft(id)), DraftState::Open);
            QCOMPARE(t.column(id, u"status"_s), u"pending"_s);
        }

        // A section header drawn anew for its chevron keeps the keyboard as it folds and unfolds the drafts.
        QWidget* drafts = tab->findChild<QWidget*>(u"section_drafts"_s);
        drafts->findChild<QPushButton*>(u"sectionHeader"_s)->setFocus(Qt::TabFocusReason);
        type(Qt::Key_Space);
        QTRY_COMPARE(shownRows(tab, u"draftRow"_s), 0);
        type(Qt::Key_Space);
        QTRY_COMPARE(shownRows(tab, u"draftRow"_s), 2);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"sectionHeader"_s);
        QVERIFY(drafts->isAncestorOf(QApplication::focusWidget()));
        for (const QString& id : { first, second })
            QCOMPARE(t.controller.draftState(t.draft(id)), DraftState::Open);
    }

    // Two clicks 0.7 s apart on a decision's Approve: the decided row stays where it was, dimmed and off, so the
    // second click approves nothing; the next decision takes its place once the pointer leaves the tab.
    void aSlowDoubleClickOnApproveDecidesOneDecision()
    {
        TabFixture t;
        t.insertDecision(u"dec:a"_s, u"money"_s);
        t.insertDecision(u"dec:b"_s, u"high"_s);
        t.store.refresh();
        ProposalController proposals { &t.calls, t.state };
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* tab = new ApprovalsTab(&t.controller, &proposals, t.state);
        auto* scroll = new QScrollArea; // as the panel shows it
        scroll->setWidgetResizable(true);
        scroll->setWidget(tab);
        layout->addWidget(scroll, 1);
        auto* outside = new QWidget;
        outside->setFixedWidth(80);
        layout->addWidget(outside);
        window.resize(520, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::timeoutMs));
        const QList<QPointer<QWidget>> rows = drawnRows(tab, u"decisionRow"_s);
        QCOMPARE(rows.size(), 2);
        const auto top = [tab](QWidget* row) { return row->mapTo(tab, QPoint()).y(); };
        QPointer<QWidget> first = top(rows.at(0)) < top(rows.at(1)) ? rows.at(0) : rows.at(1);
        const UserPointer approve = UserPointer::over(first->findChild<QPushButton*>(u"approveButton"_s));
        const QRect place = first->parentWidget()->geometry();
        approve.move();
        approve.click();
        const auto statuses = [&t] {
            return t.f.database.engineScalar(u"SELECT group_concat(status, ' ') FROM (SELECT status FROM work_decision "
                                             "ORDER BY status)"_s);
        };
        QTRY_VERIFY(!first || !first->isEnabled()); // the read after the write
        QCOMPARE(statuses(), std::optional<QString>(u"approved proposed"_s));
        approve.click(700);
        QCOMPARE(statuses(), std::optional<QString>(u"approved proposed"_s));
        QVERIFY(first);
        QCOMPARE(first->parentWidget()->geometry(), place);

        UserPointer::over(outside).move();
        QTRY_VERIFY(!first);
        QCOMPARE(shownRows(tab, u"decisionRow"_s), 1);
        QVERIFY(drawnRows(tab, u"decisionRow"_s).constFirst()->isEnabled());
    }
};

PAVONET_TEST_CLASS(TestApprovalsTab)
#include "TestApprovalsTab.moc"
