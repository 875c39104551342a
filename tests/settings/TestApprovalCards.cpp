#include "settings/ApprovalCards.h"

#include "SettingsFixture.h"
#include "TestRegistry.h"
#include "db/ControlChatQueries.h"
#include "settings/ApprovalsText.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsView.h"
#include "ui/ClampedText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

QStringList items(QComboBox* picker)
{
    QStringList all;
    for (int i = 0; i < picker->count(); ++i)
        all << picker->itemText(i);
    return all;
}

void addChats(SettingsFixture& f, int count)
{
    for (int i = 1; i <= count; ++i)
        QVERIFY(f.database.engineExec(
            u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, last_ts) "
            "VALUES('wa:%1', 'local', '%2', 'a', 'x%1', 'Chat %1', %1)"_s.arg(i)
                .arg(i % 2 ? u"WHATSAPP"_s : u"TELEGRAM"_s)));
}
void addPendingDraft(SettingsFixture& f, const QString& title = QString())
{
    QVERIFY(f.database.engineExec(
        u"INSERT INTO outbound_draft(id, workspace_id, conversation_id, channel, account_id, external_id, title, "
        "body, status, source, created_at, updated_at) VALUES ('d1', 'local', 'c1', 'WHATSAPP', 'a', 'x', '%1', "
        "'hi', 'pending', 'test', 1, 1)"_s.arg(title)));
}

// Every text the approval queue's card shows.
QStringList queueTexts(SettingsView& view)
{
    QStringList shown;
    for (const QLabel* label : card(view, u"Approval queue"_s)->findChildren<QLabel*>())
        shown << label->text();
    for (const ClampedText* text : card(view, u"Approval queue"_s)->findChildren<ClampedText*>())
        shown << text->text();
    return shown;
}
} // namespace

class TestApprovalCards final : public QObject
{
    Q_OBJECT

private slots:
    void controlChatChoiceIsWrittenAndReadBack()
    {
        SettingsFixture f;
        addChats(f, ApprovalsText::searchFieldThreshold);
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Approvals);
        QTRY_COMPARE(f.controller.approvalControlChats().size(), 13);
        QTRY_VERIFY(view.sectionContent()->findChild<QLineEdit*>(u"controlChatSearch"_s));
        QCOMPARE(card(view, u"Approve from chat"_s)->subtitle(), u"Off"_s);
        auto* picker = view.sectionContent()->findChild<QComboBox*>(u"controlChatPicker"_s);
        QCOMPARE(picker->count(), 14);
        QCOMPARE(picker->currentIndex(), 0);
        // Each chat shows its channel's badge beside its name; "None (off)" has none.
        QVERIFY(picker->itemIcon(0).isNull());
        const QImage whatsApp = picker->itemIcon(picker->findData(u"wa:1"_s)).pixmap(14, 14).toImage();
        const QImage telegram = picker->itemIcon(picker->findData(u"wa:2"_s)).pixmap(14, 14).toImage();
        QVERIFY(!whatsApp.isNull() && !telegram.isNull());
        QCOMPARE(telegram.pixelColor(7, 7).alpha(), 255);
        QVERIFY(whatsApp != telegram);

        // Searching filters the picker in place and writes nothing.
        auto* search = view.sectionContent()->findChild<QLineEdit*>(u"controlChatSearch"_s);
        QTest::keyClicks(search, u"TELEGRAM"_s);
        QCOMPARE(items(picker).size(), 1 + 6);
        QCOMPARE(items(picker).first(), u"None (off)"_s);
        QCOMPARE(ControlChatQueries(f.database.db()).approvalsControlChatId(), QString());

        picker->activated(picker->findData(u"wa:4"_s));
        QCOMPARE(ControlChatQueries(f.database.db()).approvalsControlChatId(), u"wa:4"_s);
        QTRY_COMPARE(card(view, u"Approve from chat"_s)->subtitle(), u"Control chat set"_s);
        QTRY_VERIFY(view.sectionContent()->findChild<QLabel*>(u"controlChatLine"_s));
        QCOMPARE(view.sectionContent()->findChild<QLabel*>(u"controlChatLine"_s)->text(),
                 u"Approvals can be approved from Chat 4 — commands: approve <id>, deny <id> [reason]"_s);
        // The search survives the choice; a query that hides the chosen chat keeps its line.
        QCOMPARE(f.controller.approvalControlChatSearch(), u"TELEGRAM"_s);
        f.controller.setApprovalControlChatSearch(u"nobody"_s);
        picker = view.sectionContent()->findChild<QComboBox*>(u"controlChatPicker"_s);
        QCOMPARE(items(picker), QStringList { u"None (off)"_s });
        QVERIFY(view.sectionContent()->findChild<QLabel*>(u"controlChatLine"_s));

        picker->activated(0);
        QCOMPARE(ControlChatQueries(f.database.db()).approvalsControlChatId(), QString());
        QTRY_COMPARE(card(view, u"Approve from chat"_s)->subtitle(), u"Off"_s);
        QTRY_VERIFY(!view.sectionContent()->findChild<QLabel*>(u"controlChatLine"_s));
    }

    void aChatStoredElsewhereIsReadAndTwelveChatsNeedNoSearch()
    {
        SettingsFixture f;
        addChats(f, 12);
        QVERIFY(ControlChatQueries(f.database.db()).setApprovalsControlChatId(u"gone"_s).ok());
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Approvals);
        QTRY_COMPARE(f.controller.selectedApprovalControlChatId(), u"gone"_s);
        QTRY_COMPARE(card(view, u"Approve from chat"_s)->subtitle(), u"Control chat set"_s);
        QVERIFY(!view.sectionContent()->findChild<QLineEdit*>(u"controlChatSearch"_s));
        QVERIFY(!view.sectionContent()->findChild<QLabel*>(u"controlChatLine"_s));
        QCOMPARE(view.sectionContent()->findChild<QComboBox*>(u"controlChatPicker"_s)->currentIndex(), -1);
    }

    // The picker lists the newest 500 chats; a search, typed a key at a time, looks through every chat, and the chat
    // chosen earlier shows as the choice and in its line wherever it stands. The search found "Chat 42" nowhere and
    // the picker showed no choice, with no line, for a chat older than the 500.
    void chatsPastTheNewest500AreFoundAndShownWhenChosen()
    {
        SettingsFixture f;
        QVERIFY(f.database.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
            "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, last_ts) "
            "SELECT 'wa:' || i, 'local', 'WHATSAPP', 'a', 'x' || i, 'Chat ' || i, i FROM n;"_s));
        QVERIFY(ControlChatQueries(f.database.db()).setApprovalsControlChatId(u"wa:7"_s).ok());
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Approvals);
        QTRY_COMPARE(f.controller.approvalControlChats().size(), SettingsController::controlChatLimit);
        QTRY_VERIFY(view.sectionContent()->findChild<QLabel*>(u"controlChatLine"_s));
        QCOMPARE(view.sectionContent()->findChild<QLabel*>(u"controlChatLine"_s)->text(),
                 u"Approvals can be approved from Chat 7 — commands: approve <id>, deny <id> [reason]"_s);
        auto* picker = view.sectionContent()->findChild<QComboBox*>(u"controlChatPicker"_s);
        QCOMPARE(picker->currentText(), u"Chat 7"_s);

        auto* search = view.sectionContent()->findChild<QLineEdit*>(u"controlChatSearch"_s);
        QTest::keyClicks(search, u"chat 42"_s);
        QCOMPARE(search->text(), u"chat 42"_s);
        QTRY_COMPARE(items(picker).size(), 1 + 11);
        QCOMPARE(items(picker).constLast(), u"Chat 42"_s);
        QCOMPARE(items(picker).at(1), u"Chat 429"_s);
        QCOMPARE(f.controller.approvalControlChatSearch(), u"chat 42"_s);
        picker->activated(picker->findData(u"wa:42"_s));
        QCOMPARE(ControlChatQueries(f.database.db()).approvalsControlChatId(), u"wa:42"_s);
        QTRY_COMPARE(view.sectionContent()->findChild<QLabel*>(u"controlChatLine"_s)->text(),
                     u"Approvals can be approved from Chat 42 — commands: approve <id>, deny <id> [reason]"_s);
    }

    void queueShowsItsCountAndDraftLabels()
    {
        SettingsFixture f;
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Approvals);
        f.controller.refreshApprovals();
        QTRY_VERIFY(card(view, u"Approval queue"_s));
        QCOMPARE(card(view, u"Approval queue"_s)->subtitle(), u"No pending approvals"_s);

        addPendingDraft(f);
        f.controller.refreshApprovals();
        QTRY_COMPARE(card(view, u"Approval queue"_s)->subtitle(), u"1 pending item from LocalDB"_s);
        const QStringList shown = queueTexts(view);
        QVERIFY(shown.contains(u"Outbound draft"_s));
        QVERIFY(shown.contains(u"Whatsapp · waiting approval"_s));
    }

    // A chat title longer than the card keeps to one line that ends in an ellipsis inside the card.
    void longDraftTitleEndsInsideTheCard()
    {
        SettingsFixture f;
        addPendingDraft(f, u"Title"_s + QString(300, QLatin1Char('Y')));
        SettingsView view(&f.controller);
        view.resize(1280, 800);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Approvals);
        f.controller.refreshApprovals();
        QTRY_VERIFY(card(view, u"Approval queue"_s));
        QTRY_COMPARE(card(view, u"Approval queue"_s)->subtitle(), u"1 pending item from LocalDB"_s);
        SettingsCard* queue = card(view, u"Approval queue"_s);
        auto* title = queue->findChild<ClampedText*>(u"approvalTitle"_s);
        QVERIFY(title);
        QTRY_VERIFY(title->width() > 0);
        const QRect inCard(title->mapTo(queue, QPoint(0, 0)), title->size());
        QVERIFY2(queue->rect().contains(inCard), "the title runs past the card");
        QCOMPARE(title->lines(title->width()).size(), 1);
        QVERIFY(title->lines(title->width()).constFirst().endsWith(QChar(0x2026)));
    }

    // The queue rebuilds when the draft watch or the approvals store reads something new, with no read of its own.
    void queueFollowsTheDraftWatchAndTheApprovalsStore()
    {
        SettingsFixture f;
        f.approvals.attach(&f.dispatcher, nullptr);
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Approvals);
        QTRY_VERIFY(card(view, u"Approval queue"_s));
        QCOMPARE(card(view, u"Approval queue"_s)->subtitle(), u"No pending approvals"_s);

        QVERIFY(f.database.engineExec(
            u"INSERT INTO work_decision(id, module, title, status, proposal, rationale, "
            "risk, updated_at) VALUES('w1', 'ops', 'Pay \u202Einvoice\u202C', 'proposed', 'Pay it', "
            "'Due', 'money', '2025-01-01T00:00:00Z')"_s));
        f.approvals.refresh();
        QTRY_COMPARE(card(view, u"Approval queue"_s)->subtitle(), u"1 pending item from LocalDB"_s);

        addPendingDraft(f);
        f.dispatcher.refreshDrafts();
        QTRY_COMPARE(card(view, u"Approval queue"_s)->subtitle(), u"2 pending items from LocalDB"_s);
        // An override in the title reorders nothing.
        const QStringList shown = queueTexts(view);
        QVERIFY(shown.contains(u"Pay invoice"_s));
        QVERIFY(shown.contains(u"Outbound draft"_s));
    }

    void failedWritesAreShownNotHidden()
    {
        SettingsFixture f;
        QVERIFY(f.database.engineExec(u"DROP TABLE engine_settings"_s));
        f.controller.chooseControlChat(u"wa:1"_s);
        QVERIFY(f.controller.controlChatError().startsWith(u"Saving the control chat failed: "_s));
        QCOMPARE(f.controller.selectedApprovalControlChatId(), QString());

        QVERIFY(f.database.engineExec(u"DROP TABLE sync_command"_s));
        f.controller.queueWebPull();
        QVERIFY(f.controller.queuedPullSyncId()->startsWith(u"Queueing the web pull failed: "_s));
    }

    // Another program holds the write lock: choosing the approvals chat and queueing a web pull wait for it no longer
    // than a press, store nothing and say the database is busy; once the lock is free both are stored.
    void pressesUnderAHeldLockSayBusy()
    {
        SettingsFixture f;
        f.database.db().setBusyTimeout(100);
        const QString busy = u" failed: the database is busy (another program is writing)"_s;
        const QString stored = u"SELECT (SELECT COUNT(*) FROM engine_settings WHERE value='wa:1') || '/' || "
                               "(SELECT COUNT(*) FROM sync_command);"_s;
        QVERIFY(f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        f.controller.chooseControlChat(u"wa:1"_s);
        f.controller.queueWebPull();
        QVERIFY(f.database.engineExec(u"COMMIT;"_s));
        QCOMPARE(f.controller.controlChatError(),
                 u"Saving the control chat failed: Choosing the approvals chat"_s + busy);
        QCOMPARE(f.controller.queuedPullSyncId(), u"Queueing the web pull failed: Asking for a web sync"_s + busy);
        QCOMPARE(f.database.engineScalar(stored), u"0/0"_s);
        QCOMPARE(f.database.db().busyTimeout(), 100);

        f.controller.chooseControlChat(u"wa:1"_s);
        f.controller.queueWebPull();
        QCOMPARE(f.controller.controlChatError(), QString());
        QCOMPARE(f.database.engineScalar(stored), u"1/1"_s);
    }
};

PAVONET_TEST_CLASS(TestApprovalCards)
#include "TestApprovalCards.moc"
