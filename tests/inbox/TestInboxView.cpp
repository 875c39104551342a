#include "db/CRMQueries.h"
#include "db/DraftQueries.h"
#include "inbox/InboxView.h"

#include "TestRegistry.h"
#include "base/AppNotifications.h"
#include "inbox/ApprovalsBarView.h"
#include "inbox/CommandPaletteModel.h"
#include "inbox/ComposeSheet.h"
#include "inbox/ContactListModel.h"
#include "inbox/ContactListPane.h"
#include "inbox/InboxFixture.h"
#include "inbox/InboxTopBar.h"
#include "inbox/InboxViewButton.h"
#include "inbox/inspector/CRMPane.h"
#include "inbox/inspector/CRMPaneController.h"
#include "inbox/thread/ComposerBar.h"
#include "inbox/thread/MessageList.h"
#include "inbox/thread/ThreadPane.h"
#include "inbox/thread/ThreadPaneController.h"
#include "ui/MessageBar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace TestInboxViewFile {
namespace {
using namespace Qt::StringLiterals;

const QString wa = u"WHATSAPP"_s;
const QString ann = u"ct:WHATSAPP:111"_s;
const QString bob = u"ct:WHATSAPP:222"_s;
const QString cid = u"ct:WHATSAPP:333"_s;

// A text field that, like the line and text editors under the desktop's key bindings, claims Ctrl+K (delete to the
// end of the line) and every other key before shortcuts are looked at.
class ClaimingField final : public QWidget
{
public:
    ClaimingField() { setFocusPolicy(Qt::StrongFocus); }
    // Presses of K that reached the field.
    int pressed = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_K)
            ++pressed;
    }
};

// The width the view needs for its panes to be `panes` wide: the card's inset and outline on both sides.
int viewWidthFor(int panes)
{
    return panes + 2 * (InboxView::cardInset + 1);
}

// A shown, active inbox screen over the fixture's database with one account and three contacts, newest first:
// Ann, Bob, Cid.
struct Screen
{
    InboxFixture f;
    Account account;
    InboxView view { &f.inbox, &f.db(), &f.manager, &f.store, f.services() };

    explicit Screen(bool withContacts = true)
    {
        account = f.addAccount(u"Main"_s);
        if (withContacts) {
            f.addConversation(wa, account.slug, u"111"_s, u"Ann"_s, msAt(15, 11));
            f.addConversation(wa, account.slug, u"222"_s, u"Bob"_s, msAt(15, 10));
            f.addConversation(wa, account.slug, u"333"_s, u"Cid"_s, msAt(15, 9));
        }
    }

    // Shows the screen and waits for its first reload.
    void show(int width = 1200)
    {
        QSignalSpy reloaded(&f.inbox, &InboxController::reloadCompleted);
        view.resize(viewWidthFor(width), 700);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view, TestWait::timeoutMs));
        QVERIFY(reloaded.wait(TestWait::timeoutMs));
    }

    QListView* list() const { return view.listPane()->listView(); }
    ContactListModel* model() const { return view.listPane()->model(); }

    QString listSelection() const
    {
        const QModelIndexList selected = list()->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? QString() : selected.first().data(ContactListModel::ContactIdRole).toString();
    }

    std::optional<QString> draftStatus(const QString& id)
    {
        return f.database.engineScalar(u"SELECT status FROM outbound_draft WHERE id='%1'"_s.arg(id));
    }
};
} // namespace

class TestInboxView final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void screenShowsTheDatabaseAndFollowsTheSelection()
    {
        Screen s;
        s.show();
        QVERIFY(!s.view.showsWelcome());
        QCOMPARE(s.model()->rowOfContact(ann), 1);
        QCOMPARE(s.model()->rowCount(), 4);
        // The first appearance opened the newest contact; the list shows it selected and the thread's place.
        QCOMPARE(s.f.inbox.selectedId(), std::optional(ann));
        QCOMPARE(s.listSelection(), ann);
        QVERIFY(s.view.placeholder()->isHidden());

        s.f.inbox.setSelectedId(cid);
        QCOMPARE(s.listSelection(), cid);

        // A click on a row selects its contact.
        const QRect bobRect = s.list()->visualRect(s.model()->index(s.model()->rowOfContact(bob)));
        QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, bobRect.center());
        QCOMPARE(s.f.inbox.selectedId(), std::optional(bob));
        QCOMPARE(s.listSelection(), bob);

        // Without a selection the centre shows the placeholder.
        s.f.inbox.setSelectedId(std::nullopt);
        QCOMPARE(s.listSelection(), QString());
        QVERIFY(!s.view.placeholder()->isHidden());
    }

    void screenBuildsItsThreadPaneAndInspector()
    {
        Screen s;
        s.f.addMessage(u"wa:%1:111"_s.arg(s.account.slug), u"wa:msg:A1"_s, msAt(15, 11), u"hello Ann"_s);
        s.show();
        auto* pane = qobject_cast<ThreadPane*>(s.view.threadPane());
        QVERIFY(pane);
        QCOMPARE(pane->controller(), s.f.inbox.thread());
        QTRY_COMPARE(pane->nameLabel()->text(), u"Ann"_s);
        QTRY_VERIFY(pane->messageList()->rowWidget(u"wa:msg:A1"_s) != nullptr);
        QTest::keyClicks(pane->composerBar()->field(), u"typed"_s);
        QCOMPARE(s.f.inbox.thread()->composer(), u"typed"_s);

        // The inspector came with the first selection and follows the next one; a note typed there is stored.
        QVERIFY(s.view.inspector());
        QVERIFY(s.view.showsInspector());
        QCOMPARE(s.view.inspector()->controller()->contact().id, ann);
        s.f.inbox.setSelectedId(bob);
        QCOMPARE(pane->controller()->contact().id, bob);
        // The inspector reads and lays out its card only once the thread has the new conversation on screen.
        QCOMPARE(s.view.inspector()->controller()->contact().id, ann);
        QTRY_COMPARE(s.view.inspector()->controller()->contact().id, bob);
        s.view.inspector()->controller()->setDraft(u"call back"_s);
        s.view.inspector()->controller()->addNote();
        QCOMPARE(s.f.inbox.notes().size(), 1);
        QCOMPARE(s.view.inspector()->controller()->notes().size(), 1);

        // The thread pane's toggle hides the inspector.
        pane->inspectorToggle()->click();
        QVERIFY(!s.f.inbox.showCRM());
        QVERIFY(!s.view.showsInspector());
        s.f.settle();
    }

    void inspectorStartsAfreshEachTimeItShows()
    {
        Screen s;
        s.show();
        QVERIFY(s.view.inspector());
        QCOMPARE(s.view.inspector()->controller()->contact().id, ann);
        QVERIFY(s.view.inspector()->controller()->deals().isEmpty());
        s.view.inspector()->controller()->setDraft(u"half a note"_s);

        // Another connection adds a deal: the inspector on screen does not look again by itself.
        {
            LocalDB other(s.f.database.path(), LocalDB::Schema::Skip);
            QVERIFY(CRMQueries(other).insertCRMDeal(ann, u"Renewal"_s, u"Lead"_s, u"100"_s).ok());
        }
        QVERIFY(s.view.inspector()->controller()->deals().isEmpty());

        // Hidden, it is gone with what was typed in it; shown again, it reads its contact afresh.
        s.f.inbox.setShowCRM(false);
        QVERIFY(!s.view.inspector());
        s.f.inbox.setShowCRM(true);
        QVERIFY(s.view.inspector());
        QCOMPARE(s.view.inspector()->controller()->deals().size(), 1);
        QVERIFY(s.view.inspector()->controller()->draft().isEmpty());

        // No selection hides it too, and a narrow window.
        s.f.inbox.setSelectedId(std::nullopt);
        QVERIFY(!s.view.inspector());
        s.f.inbox.setSelectedId(bob);
        QCOMPARE(s.view.inspector()->controller()->contact().id, bob);
        s.view.resize(viewWidthFor(InboxView::inspectorThreshold), 700);
        QTRY_VERIFY(!s.view.inspector());
        s.f.settle();
    }

    // The inbox is kept while another area shows, and another program's writes raise no revision: shown again, the
    // list, the open conversation, its notes and the inspector's lists read what was stored meanwhile, while the
    // selection, the inspector and what was typed into it stay.
    void shownAgainItReadsWhatAnotherProgramStoredMeanwhile()
    {
        Screen s;
        s.show();
        s.f.settle();
        CRMPane* inspector = s.view.inspector();
        QVERIFY(inspector);
        QCOMPARE(inspector->controller()->contact().id, ann);
        inspector->controller()->setTaskDraft(u"half a task"_s);
        s.view.hide();

        const QString workspace = s.f.db().activeWorkspaceId();
        const QString conversation
            = *s.f.database.engineScalar(u"SELECT id FROM unified_conversation WHERE contact_id='%1';"_s.arg(ann));
        s.f.addConversation(wa, s.account.slug, u"444"_s, u"Dee"_s, msAt(15, 8));
        s.f.addMessage(conversation, u"m:kept"_s, msAt(15, 12), u"Stored while hidden"_s);
        QVERIFY(s.f.database.engineExec(
            u"INSERT INTO contact_note(id, workspace_id, contact_id, body, ts) VALUES('n:kept', '%1', '%2', "
            "'A note stored meanwhile', 5);"
            "INSERT INTO crm_task(id, workspace_id, contact_id, title, status, updated_at) VALUES('t:kept', '%1', "
            "'%2', 'A task stored meanwhile', 'open', 5);"_s.arg(workspace, ann)));

        s.view.show();
        QTRY_VERIFY(std::any_of(s.f.inbox.contacts().cbegin(), s.f.inbox.contacts().cend(),
                                [](const ContactRow& row) { return row.name == u"Dee"_s; }));
        const auto shows = [](const auto& rows, const QString& text, auto field) {
            return std::any_of(rows.cbegin(), rows.cend(), [&](const auto& row) { return row.*field == text; });
        };
        QTRY_VERIFY(shows(s.f.inbox.thread()->rows(), u"Stored while hidden"_s, &UnifiedMsgRow::body));
        QTRY_VERIFY(shows(inspector->controller()->notes(), u"A note stored meanwhile"_s, &NoteRow::body));
        QTRY_VERIFY(shows(inspector->controller()->tasks(), u"A task stored meanwhile"_s, &CRMTaskRow::title));
        QCOMPARE(s.view.inspector(), inspector);
        QCOMPARE(s.f.inbox.selectedId(), std::optional<QString>(ann));
        QCOMPARE(inspector->controller()->taskDraft(), u"half a task"_s);
    }

    void inspectorDoesNothingForAMessageItDoesNotShow()
    {
        Screen s;
        s.show();
        s.f.settle();
        CRMPane* inspector = s.view.inspector();
        QVERIFY(inspector);
        QCOMPARE(inspector->controller()->contact().id, ann);
        QSignalSpy contact(inspector->controller(), &CRMPaneController::contactChanged);
        QSignalSpy crm(inspector->controller(), &CRMPaneController::crmChanged);
        QSignalSpy identity(inspector->controller(), &CRMPaneController::identityChanged);

        // A long message for the shown contact: the list's row changes, nothing the inspector draws does.
        const QString conversation
            = *s.f.database.engineScalar(u"SELECT id FROM unified_conversation WHERE contact_id='%1';"_s.arg(ann));
        s.f.addMessage(conversation, u"m:new:1"_s, msAt(15, 12), QString(100'000, u'x'));
        s.f.database.engineExec(
            u"UPDATE unified_conversation SET last_ts=%1, unread=1 WHERE id='%2';"_s.arg(msAt(15, 12))
                .arg(conversation));
        QSignalSpy reloaded(&s.f.inbox, &InboxController::reloadCompleted);
        s.f.manager.bumpInboxRevision();
        QVERIFY(s.f.waitForRevisionReload(reloaded));
        s.f.settle();
        QVERIFY(s.f.inbox.selected()->snippet.startsWith(u"xxx"_s));

        QCOMPARE(s.view.inspector(), inspector);
        QCOMPARE(contact.count() + crm.count() + identity.count(), 0);
    }

    void unreadSortReordersTheListAndTheKeysFollowIt()
    {
        Screen s;
        s.f.database.engineExec(u"UPDATE unified_conversation SET unread=5 WHERE contact_id='%1';"_s.arg(cid));
        s.f.database.engineExec(u"UPDATE unified_conversation SET unread=2 WHERE contact_id='%1';"_s.arg(bob));
        s.show();
        s.list()->setFocus();
        s.f.inbox.setSelectedId(cid);

        // The rows as drawn, top to bottom: the most unread first.
        s.f.inbox.setSort(InboxController::SortMode::unread);
        QCOMPARE(s.model()->rowOfContact(cid), 0);
        QCOMPARE(s.model()->rowOfContact(bob), 1);
        QCOMPARE(s.model()->rowOfContact(ann), 2);
        QCOMPARE(s.listSelection(), cid);
        QTest::keyClick(s.list(), Qt::Key_J);
        QCOMPARE(s.f.inbox.selectedId(), std::optional(bob));
        QTest::keyClick(s.list(), Qt::Key_J);
        QCOMPARE(s.f.inbox.selectedId(), std::optional(ann));
        QTest::keyClick(s.list(), Qt::Key_K);
        QCOMPARE(s.f.inbox.selectedId(), std::optional(bob));
        QCOMPARE(s.listSelection(), bob);
        s.f.settle();
    }

    void rowsMovingUnderTheSelectionMarkNothingRead()
    {
        Screen s;
        s.f.database.engineExec(u"UPDATE unified_conversation SET unread=2 WHERE contact_id='%1';"_s.arg(ann));
        s.f.database.engineExec(u"UPDATE unified_conversation SET unread=3 WHERE contact_id='%1';"_s.arg(bob));
        const auto unread = [&s](const QString& contact) {
            return s.f.database
                .engineScalar(u"SELECT unread FROM unified_conversation WHERE contact_id='%1'"_s.arg(contact))
                .value_or(QString());
        };
        s.show();
        QCOMPARE(s.listSelection(), ann);

        // A conversation arrives above the selected row, then the selected contact leaves the list: the view moves its
        // selection with the rows, the inbox falls back to the first contact, and nobody chose anything.
        s.f.addConversation(wa, s.account.slug, u"444"_s, u"Dee"_s, msAt(15, 12));
        s.f.manager.bumpInboxRevision();
        s.f.scheduler.advance(InboxController::revisionReloadIntervalMs);
        QTRY_COMPARE(s.model()->rowOfContact(u"ct:WHATSAPP:444"_s), 1);
        s.f.settle();
        QCOMPARE(s.f.inbox.selectedId(), std::optional(ann));
        QCOMPARE(s.listSelection(), ann);
        s.f.database.engineExec(u"UPDATE unified_conversation SET archived_at=1 WHERE contact_id='%1';"_s.arg(ann));
        s.f.manager.bumpInboxRevision();
        s.f.scheduler.advance(InboxController::revisionReloadIntervalMs);
        QTRY_COMPARE(s.f.inbox.selectedId(), std::optional(u"ct:WHATSAPP:444"_s));
        s.f.settle();
        QCOMPARE(s.listSelection(), u"ct:WHATSAPP:444"_s);
        // Ann was the conversation the inbox opened on, and read then; nothing after that was read.
        QCOMPARE(unread(ann), u"0"_s);
        QCOMPARE(unread(bob), u"3"_s);

        // A click on the row the inbox opened is the user's choice.
        const QRect deeRect = s.list()->visualRect(s.model()->index(s.model()->rowOfContact(u"ct:WHATSAPP:444"_s)));
        s.f.database.engineExec(u"UPDATE unified_conversation SET unread=4 WHERE contact_id='ct:WHATSAPP:444';"_s);
        QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, deeRect.center());
        QCOMPARE(unread(u"ct:WHATSAPP:444"_s), u"0"_s);
        QCOMPARE(unread(bob), u"3"_s);
        s.f.settle();
    }

    void welcomeStandsInForThePanesWhileThereIsNoAccount()
    {
        InboxFixture f;
        f.addConversation(wa, u"old"_s, u"111"_s, u"Ann"_s, msAt(15, 11));
        InboxView view(&f.inbox, &f.db(), &f.manager, &f.store, f.services());
        view.resize(1000, 700);
        view.show();
        QVERIFY(view.showsWelcome());

        f.addAccount(u"Main"_s, Channel::WhatsApp);
        QVERIFY(!view.showsWelcome());
    }

    void splitSizesTheListAndShowsTheInspectorWhenWide_data()
    {
        QTest::addColumn<int>("panes");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("showCRM");
        QTest::addColumn<qreal>("listWidth");
        QTest::addColumn<bool>("inspector");

        QTest::newRow("1000 wide") << 1000 << true << true << 270.0 << true;
        QTest::newRow("exactly 980 hides it") << 980 << true << true << 264.6 << false;
        QTest::newRow("narrow list at its least") << 700 << true << true << 232.0 << false;
        QTest::newRow("wide list at its most") << 1400 << true << true << 340.0 << true;
        QTest::newRow("no selection") << 1400 << false << true << 340.0 << false;
        QTest::newRow("inspector turned off") << 1400 << true << false << 340.0 << false;
    }

    void splitSizesTheListAndShowsTheInspectorWhenWide()
    {
        QFETCH(int, panes);
        QFETCH(bool, selection);
        QFETCH(bool, showCRM);
        QFETCH(qreal, listWidth);
        QFETCH(bool, inspector);

        QCOMPARE(InboxView::listWidthFor(panes), listWidth);
        QCOMPARE(InboxView::inspectorShownFor(panes, showCRM, selection), inspector);

        Screen s;
        s.show(panes);
        QCOMPARE(s.view.panesArea()->width(), panes);
        if (!selection)
            s.f.inbox.setSelectedId(std::nullopt);
        s.f.inbox.setShowCRM(showCRM);
        QCOMPARE(s.view.listPane()->width(), qRound(listWidth));
        QCOMPARE(s.view.showsInspector(), inspector);
    }

    void keyboardShortcutsReachTheirActions()
    {
        Screen s;
        s.show();
        s.list()->setFocus();

        QTest::keyClick(s.list(), Qt::Key_J);
        QCOMPARE(s.f.inbox.selectedId(), std::optional(bob));
        QTest::keyClick(s.list(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(s.f.inbox.selectedId(), std::optional(cid));
        // The last row stays selected.
        QTest::keyClick(s.list(), Qt::Key_J);
        QCOMPARE(s.f.inbox.selectedId(), std::optional(cid));
        QTest::keyClick(s.list(), Qt::Key_K);
        QCOMPARE(s.f.inbox.selectedId(), std::optional(bob));
        QTest::keyClick(s.list(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(s.f.inbox.selectedId(), std::optional(ann));
        QCOMPARE(s.listSelection(), ann);

        // Plain J and K belong to the composer while it is being edited.
        s.f.inbox.thread()->setComposerEditing(true);
        QTest::keyClick(s.list(), Qt::Key_J);
        QCOMPARE(s.f.inbox.selectedId(), std::optional(ann));
        s.f.inbox.thread()->setComposerEditing(false);

        // Ctrl+K opens the palette even from a text field that binds the key itself; J then types into the palette.
        auto* field = new ClaimingField;
        s.view.setThreadPane(field);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(field->pressed, 0);
        QVERIFY(s.f.inbox.showPalette());
        QVERIFY(s.view.palette());
        QTRY_VERIFY(s.view.palette()->searchField()->hasFocus());
        QTest::keyClick(s.view.palette()->searchField(), Qt::Key_J);
        QCOMPARE(s.f.inbox.selectedId(), std::optional(ann));
        QCOMPARE(s.f.inbox.palette()->query(), u"j"_s);
        QTest::keyClick(s.view.palette()->searchField(), Qt::Key_Escape);
        QVERIFY(!s.f.inbox.showPalette());
        QTRY_VERIFY(!s.view.palette());
    }

    void paletteOpensAContactTypedInIt()
    {
        Screen s;
        s.show();
        s.list()->setFocus();
        QTest::keyClick(s.list(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(s.view.palette());
        QLineEdit* field = s.view.palette()->searchField();
        QTest::keyClicks(field, u"ci"_s);
        QCOMPARE(s.view.palette()->rows().size(), 1);
        QSignalSpy reloaded(&s.f.inbox, &InboxController::reloadCompleted);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!s.f.inbox.showPalette());
        QVERIFY(reloaded.wait(TestWait::timeoutMs));
        // Opened by the first read that started after the request; one already running does not count.
        QTRY_COMPARE(s.f.inbox.selectedId(), std::optional(cid));
        QCOMPARE(s.listSelection(), cid);
    }

    void approvalsBarAsksBeforeItSends()
    {
        Screen s;
        // A draft to a conversation of an account the store does not hold: sending it fails it with a reason.
        const QString conversation = s.f.addConversation(wa, u"gone"_s, u"444"_s, u"Dee"_s, msAt(15, 8));
        QVERIFY(DraftQueries(s.f.db()).queueDraft(conversation, u"See you at 5"_s, u"compose"_s).ok());
        s.show();
        QVERIFY(s.view.approvalsBar()->isHidden());
        s.f.dispatcher.refreshDrafts();
        QVERIFY(!s.view.approvalsBar()->isHidden());
        QCOMPARE(s.view.approvalsBar()->rows().size(), 1);
        const QString id = s.f.dispatcher.pendingDrafts().constFirst().id;
        const auto button = [&s](const char* name) {
            return s.view.approvalsBar()->rows().constFirst()->findChild<InboxViewButton*>(QLatin1String(name));
        };

        // Cancel in the confirmation changes nothing.
        button("primaryButton")->click();
        QVERIFY(s.view.confirmation());
        QCOMPARE(s.view.confirmation()->informativeText(), u"See you at 5"_s);
        s.view.confirmation()->findChild<QPushButton*>(u"cancelButton"_s)->click();
        QVERIFY(!s.f.inbox.confirmDraft());
        QTRY_VERIFY(!s.view.confirmation());
        QCOMPARE(s.draftStatus(id), std::optional(u"pending"_s));

        // Send delivers through the account, which is missing: the bar then offers a retry with the reason.
        button("primaryButton")->click();
        auto* send = s.view.confirmation()->findChild<QPushButton*>(u"sendButton"_s);
        QCOMPARE(send->text(), u"Send to Dee"_s);
        send->click();
        QTRY_VERIFY(!s.view.confirmation());
        QCOMPARE(s.draftStatus(id), std::optional(u"failed"_s));
        QCOMPARE(button("primaryButton")->text(), u"Retry Send"_s);

        // Discard rejects it at once, and the bar goes with the last draft.
        button("discardButton")->click();
        QCOMPARE(s.draftStatus(id), std::optional(u"rejected"_s));
        QVERIFY(s.view.approvalsBar()->isHidden());
    }

    void layersAndSheetsFollowTheirFlags()
    {
        Screen s;
        s.show();
        s.f.inbox.setSelectedId(bob);
        s.f.inbox.setFilter(InboxFilter::today);

        // The work console covers the card and leaves the inbox as it was.
        s.view.topBar()->workConsoleButton()->click();
        QVERIFY(s.view.workConsole());
        QCOMPARE(s.view.workConsole()->geometry(),
                 s.view.rect().adjusted(InboxView::cardInset, InboxView::cardInset, -InboxView::cardInset,
                                        -InboxView::cardInset));
        s.view.workConsole()->closeButton()->click();
        QVERIFY(!s.f.inbox.showWorkConsole());
        QTRY_VERIFY(!s.view.workConsole());
        QCOMPARE(s.f.inbox.selectedId(), std::optional(bob));
        QCOMPARE(s.f.inbox.filter(), InboxFilter::today);

        // New message presents the compose sheet; its Cancel takes it away and clears the flag.
        s.view.topBar()->newMessageButton()->click();
        QVERIFY(s.view.composeSheet());
        QTRY_VERIFY(s.view.composeSheet()->isVisible());
        s.view.composeSheet()->cancelButton()->click();
        QVERIFY(!s.f.inbox.showCompose());
        QTRY_VERIFY(!s.view.composeSheet());
    }

    // Another program touches the database file while the user writes a new message: the draft cannot be queued
    // while the file is checked, and the sheet stays with what was typed and the reason; Return once the check is
    // done queues it and closes the sheet.
    void aNewMessageStaysWhileTheFileIsChecked()
    {
        Screen s;
        s.show();
        s.view.topBar()->newMessageButton()->click();
        QPointer<ComposeSheet> sheet = s.view.composeSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QTest::keyClicks(sheet->recipientField(), u"+44 20 7946 0000"_s);
        QTest::keyClicks(sheet->messageField(), u"See you at 5"_s);
        const QString drafts = u"SELECT group_concat(body) FROM outbound_draft;"_s;

        QVERIFY(s.f.database.touchFile());
        QTest::keyClick(sheet->messageField(), Qt::Key_Return);
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->recipientField()->text(), u"+44 20 7946 0000"_s);
        QCOMPARE(sheet->messageField()->toPlainText(), u"See you at 5"_s);
        QVERIFY(sheet->errorBar()->isVisibleTo(sheet));
        QCOMPARE(sheet->errorBar()->text(), u"Queueing the draft failed: "_s + TempDatabase::checkingReason);
        // Said where it was typed, not in the inbox's bar behind the sheet, which would outlast the draft queued later.
        QCOMPARE(s.f.inbox.errorText(), QString());
        QCOMPARE(s.f.database.engineScalar(drafts), std::nullopt);

        QTRY_VERIFY(s.f.database.fileChecked());
        QTest::keyClick(sheet->messageField(), Qt::Key_Return);
        QTRY_VERIFY(!sheet);
        QVERIFY(!s.f.inbox.showCompose());
        QCOMPARE(s.f.database.engineScalar(drafts), u"See you at 5"_s);
    }

    void failedActionShowsInTheErrorBarUntilDismissed()
    {
        Screen s;
        s.show();
        QVERIFY(!s.view.errorBar()->isVisibleTo(&s.view));

        s.f.database.engineExec(u"CREATE TRIGGER refuse BEFORE UPDATE ON unified_conversation "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u".*disk full.*"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u".*disk full.*"_s));
        s.f.inbox.toggleMuted(s.f.inbox.contacts().constFirst());
        QVERIFY(s.view.errorBar()->isVisibleTo(&s.view));
        QCOMPARE(s.view.errorBar()->text(), s.f.inbox.errorText());

        s.view.errorBar()->dismissButton()->click();
        QVERIFY(!s.view.errorBar()->isVisibleTo(&s.view));
        QCOMPARE(s.f.inbox.errorText(), QString());
    }

    void focusComposerIsPassedOn()
    {
        Screen s(false);
        QSignalSpy focus(&s.view, &InboxView::focusComposerRequested);
        AppNotifications::post(NotificationName::focusComposer);
        QCOMPARE(focus.size(), 1);
    }
};

PAVONET_TEST_CLASS(TestInboxView)
} // namespace TestInboxViewFile
#include "TestInboxView.moc"
