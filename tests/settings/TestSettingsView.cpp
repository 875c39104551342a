#include "settings/SettingsView.h"

#include "SettingsFixture.h"
#include "TestRegistry.h"
#include "settings/AccountRowView.h"
#include "settings/AddAccountSheet.h"
#include "settings/ChannelCardView.h"
#include "settings/ChannelsHealthCard.h"
#include "settings/ConnectSheet.h"
#include "settings/GettingStartedHint.h"
#include "settings/PairingSheet.h"
#include "settings/QRCodeView.h"
#include "settings/SettingsCard.h"
#include "ui/MessageBar.h"
#include "web/WebSync.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {
using namespace Qt::StringLiterals;

QAbstractButton* sidebarRow(QWidget* view, const QString& title)
{
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
        if (button->text() == title && !qobject_cast<QPushButton*>(button))
            return button;
    }
    return nullptr;
}

QStringList labelTexts(QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Adds the conversations "Chat <first>" to "Chat <last>" through the engine's own connection, as a sync would.
void addChats(SettingsFixture& f, int first, int last)
{
    for (int i = first; i <= last; ++i)
        QVERIFY(f.database.engineExec(
            u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, last_ts) "
            "VALUES('wa:%1', 'local', 'WHATSAPP', 'a', 'x%1', 'Chat %1', %1)"_s.arg(i)));
}

void addPendingDraft(SettingsFixture& f, const QString& id)
{
    QVERIFY(f.database.engineExec(
        u"INSERT INTO outbound_draft(id, workspace_id, conversation_id, channel, account_id, external_id, body, "
        "status, source, created_at, updated_at) VALUES ('%1', 'local', 'c1', 'WHATSAPP', 'a', 'x', 'hi', "
        "'pending', 'test', 1, 1)"_s.arg(id)));
}

QStringList pickerItems(QComboBox* picker)
{
    QStringList all;
    for (int i = 0; i < picker->count(); ++i)
        all << picker->itemText(i);
    return all;
}

// The view in a window of its own, active, so the keyboard focus is real; a button after it stands for the rest of
// the window, where a focus that lost its widget would go.
struct FocusedWindow
{
    explicit FocusedWindow(SettingsController* controller)
    {
        auto* column = new QVBoxLayout(&window);
        view = new SettingsView(controller, &window);
        column->addWidget(view);
        column->addWidget(new QPushButton(u"Jex"_s, &window));
        window.resize(900, 560);
        window.show();
        window.activateWindow();
    }

    QWidget window;
    SettingsView* view;
};

ChannelCardView* cardTitled(SettingsView& view, const QString& title)
{
    for (ChannelCardView* card : view.sectionContent()->findChildren<ChannelCardView*>()) {
        if (card->card()->title() == title)
            return card;
    }
    return nullptr;
}
} // namespace

class TestSettingsView final : public QObject
{
    Q_OBJECT

private slots:
    void opensOnAccountAndTheSidebarSwitchesSections()
    {
        SettingsFixture f;
        SettingsView view(&f.controller);
        view.show();
        QVERIFY(labelTexts(view.sectionContent()).contains(u"Session, sign-in, and this computer's Qorv identity."_s));

        QAbstractButton* channels = sidebarRow(&view, u"Channels"_s);
        QVERIFY(channels);
        QTest::mouseClick(channels, Qt::LeftButton);
        QTRY_VERIFY(view.sectionContent()->findChild<GettingStartedHint*>());

        // Another section opens at its top, wherever the last one was scrolled to.
        QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        f.controller.setSelectedSection(SettingsSection::Calendar);
        QTRY_VERIFY(!view.sectionContent()->findChild<GettingStartedHint*>());
        QCOMPARE(bar->value(), 0);
        f.controller.setSelectedSection(SettingsSection::Channels);
        QTRY_VERIFY(view.sectionContent()->findChild<GettingStartedHint*>());
        QVERIFY(!view.sectionContent()->findChild<ChannelsHealthCard*>());
        QCOMPARE(view.sectionContent()->findChildren<ChannelCardView*>().size(), 10);
        QVERIFY(cardTitled(view, u"iMessage & SMS"_s)->addButton());

        // The first account replaces the hint by the overview card.
        f.controller.runCardAction(ChannelCardModel::card(Channel::IMessage));
        QTRY_VERIFY(view.sectionContent()->findChild<ChannelsHealthCard*>());
        QVERIFY(!view.sectionContent()->findChild<GettingStartedHint*>());
        ChannelCardView* imessage = cardTitled(view, u"iMessage & SMS"_s);
        QCOMPARE(imessage->card()->subtitle(), u"Connected · your number"_s);
        QVERIFY(!imessage->addButton());
        QCOMPARE(imessage->rows().size(), 1);
        const auto health = [&view] { return view.sectionContent()->findChild<ChannelsHealthCard*>(); };
        QCOMPARE(health()->card()->subtitle(), u"1 account · 1 channel"_s);
        QTRY_COMPARE(health()->lines(), QStringList { u"iMessage: Starting…"_s });
    }

    void whatsAppIsAddedFromItsCardAndItsCodeShowsUntilConnected()
    {
        SettingsFixture f;
        f.fake.setScriptScenario(u"src/main.ts"_s,
                                 u"event {\"type\":\"qr\",\"qr\":\"2@first-code\"}\n"
                                 "wait-command go\n"
                                 "event {\"type\":\"status\",\"state\":\"open\",\"user\":\"Remy\"}\n"_s);
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Channels);
        QTRY_VERIFY(cardTitled(view, u"WhatsApp"_s));
        cardTitled(view, u"WhatsApp"_s)->addButton()->click();
        QTRY_VERIFY(view.addSheet());
        QTest::keyClicks(view.addSheet()->nameField(), u"Remy Phone"_s);
        QTest::keyClick(view.addSheet()->nameField(), Qt::Key_Return);

        QTRY_VERIFY(view.pairingSheet());
        QTRY_VERIFY(!view.addSheet());
        PairingSheet* pairing = view.pairingSheet();
        QTRY_COMPARE(pairing->currentPage(), 1);
        QCOMPARE(pairing->qrView()->payload(), u"2@first-code"_s);
        QVERIFY(!pairing->qrView()->image().isNull());

        // The row waits for the scan too.
        const auto row = [&view] { return cardTitled(view, u"WhatsApp"_s)->rows().value(0); };
        QTRY_COMPARE(row() ? row()->statusText() : QString(), u"Scan QR to link"_s);
        QVERIFY(row()->scanQrButton());

        const Account account = f.store.accounts().constFirst();
        QVERIFY(f.engine.writeCommand(account, QJsonObject { { u"cmd"_s, u"go"_s } }));
        QTRY_COMPARE(pairing->currentPage(), 0);
        QTest::keyClick(pairing, Qt::Key_Return);
        QTRY_VERIFY(!view.pairingSheet());
        QVERIFY(!f.controller.pairing());
    }

    void pairingSheetAndRowSayWhyTheEngineCouldNotStart_data()
    {
        QTest::addColumn<bool>("engineFolder");
        QTest::newRow("runtime too old") << true;
        QTest::newRow("no engine folder") << false;
    }

    // A runtime that cannot start must not leave the sheet on "Starting…" for good, nor count as connected.
    void pairingSheetAndRowSayWhyTheEngineCouldNotStart()
    {
        QFETCH(bool, engineFolder);
        SettingsFixture f;
        f.fake.setScriptScenario(u"src/main.ts"_s,
                                 u"stderr node: bad option: --experimental-strip-types\\n\nexit 9\n"_s);
        QTemporaryDir empty;
        const QString missing = empty.filePath(u"engine"_s);
        if (!engineFolder)
            qputenv("PAVONET_ENGINE_DIR", QFile::encodeName(missing));
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Channels);
        QTRY_VERIFY(cardTitled(view, u"WhatsApp"_s));
        cardTitled(view, u"WhatsApp"_s)->addButton()->click();
        QTRY_VERIFY(view.addSheet());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^EngineManager.start: .*Engine could not start"_s));
        QTest::keyClicks(view.addSheet()->nameField(), u"Remy Phone"_s);
        QTest::keyClick(view.addSheet()->nameField(), Qt::Key_Return);

        QTRY_VERIFY(view.pairingSheet());
        const QString why = engineFolder
            ? EngineManager::startFailureText(u"node: bad option: --experimental-strip-types"_s, 9)
            : EngineManager::missingEngineText(missing, u"src/main.ts"_s);
        QTRY_COMPARE(view.pairingSheet()->currentPage(), 3);
        QCOMPARE(view.pairingSheet()->failureText(), why);
        const auto row = [&view] { return cardTitled(view, u"WhatsApp"_s)->rows().value(0); };
        QTRY_COMPARE(row() ? row()->statusText() : QString(), why);
        QCOMPARE(cardTitled(view, u"WhatsApp"_s)->card()->subtitle(), u"0 accounts connected"_s);
    }

    // The queue shows the draft watch's waiting drafts from the first build.
    void approvalsHeadShowsTheWaitingDraftsOnAppearance()
    {
        SettingsFixture f;
        QVERIFY(f.database.engineExec(
            u"INSERT INTO outbound_draft(id, workspace_id, conversation_id, channel, account_id, external_id, body, "
            "status, source, created_at, updated_at) VALUES ('d1', 'local', 'c1', 'WHATSAPP', 'a', 'x', 'hi', "
            "'failed', 'test', 1, 1)"_s));
        f.dispatcher.refreshDrafts();
        SettingsView view(&f.controller);
        f.controller.setSelectedSection(SettingsSection::Approvals);
        view.show();
        const auto subtitles = [&view] {
            QStringList texts;
            for (const SettingsCard* card : view.sectionContent()->findChildren<SettingsCard*>())
                texts << card->subtitle();
            return texts;
        };
        QTRY_COMPARE(subtitles(), QStringList({ u"Off"_s, u"1 pending item from LocalDB"_s }));
        view.hide();
        QVERIFY(!f.controller.ticking());
    }

    void rowMenuRunsTheChosenActionOnItsAccount()
    {
        SettingsFixture f;
        const Account linkedin = f.store.add(u"Work"_s, Channel::LinkedIn);
        const Account other = f.store.add(u"Other"_s, Channel::LinkedIn);
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Channels);
        QTRY_VERIFY(cardTitled(view, u"LinkedIn"_s));
        AccountRowView* row = cardTitled(view, u"LinkedIn"_s)->rows().constFirst();
        QCOMPARE(row->statusText(), u"Stopped"_s);
        QStringList texts;
        QAction* connect = nullptr;
        for (QAction* action : row->menu()->actions()) {
            texts << (action->isSeparator() ? u"-"_s : action->text());
            if (action->text() == u"Connect / Log in"_s)
                connect = action;
        }
        QCOMPARE(texts, QStringList({ u"Connect / Log in"_s, u"Re-login (reset session)"_s, u"-"_s, u"Remove"_s }));
        connect->trigger();
        QTRY_VERIFY(f.engine.isRunning(linkedin));
        QVERIFY(!f.engine.isRunning(other));
        QTRY_COMPARE(cardTitled(view, u"LinkedIn"_s)->rows().constFirst()->statusText(), u"Opening Chrome…"_s);
    }

    void engineLogLinesDoNotRebuildTheColumn()
    {
        SettingsFixture f;
        f.fake.setScriptScenario(u"src/telegram-main.ts"_s,
                                 u"wait-command log\n"
                                 "event {\"type\":\"log\",\"msg\":\"polling\"}\n"
                                 "wait-command open\n"
                                 "event {\"type\":\"status\",\"state\":\"open\","
                                 "\"user\":\"pavo_bot\"}\n"_s);
        SettingsView view(&f.controller);
        view.show();
        f.controller.setSelectedSection(SettingsSection::Channels);
        QVERIFY(f.connectAccount(ConnectSheetKind::Telegram, { u"t"_s }).ok());
        const Account bot = f.store.accounts().constFirst();
        QTRY_VERIFY(f.engine.isRunning(bot));
        QTRY_VERIFY(cardTitled(view, u"Telegram"_s) && !cardTitled(view, u"Telegram"_s)->rows().isEmpty());
        QTest::qWait(50);
        const QPointer<QWidget> shown = view.sectionContent();

        QVERIFY(f.engine.writeCommand(bot, QJsonObject { { u"cmd"_s, u"log"_s } }));
        QTRY_COMPARE(f.engine.runtime(bot.id).lastLog, u"polling"_s);
        QTest::qWait(50);
        QCOMPARE(view.sectionContent(), shown.data());

        QVERIFY(f.engine.writeCommand(bot, QJsonObject { { u"cmd"_s, u"open"_s } }));
        QTRY_COMPARE(cardTitled(view, u"Telegram"_s)->rows().value(0)->statusText(), u"pavo_bot"_s);
    }

    // A conversation that changes under the control-chat search (a new message written by the engine) and a new
    // waiting draft leave the field with the focus and its text, the column where it was scrolled, and the queue's
    // rows that did not change as they were: the next key still goes into the search.
    void typingInTheChatSearchSurvivesChangesOfTheConversations()
    {
        SettingsFixture f;
        addChats(f, 1, 20);
        for (int i = 1; i <= 6; ++i)
            addPendingDraft(f, u"d%1"_s.arg(i));
        f.dispatcher.refreshDrafts();
        f.controller.setSelectedSection(SettingsSection::Approvals);
        FocusedWindow w(&f.controller);
        SettingsView& view = *w.view;
        QVERIFY(QTest::qWaitForWindowActive(&w.window, TestWait::timeoutMs));
        QTRY_VERIFY(view.sectionContent()->findChild<QLineEdit*>(u"controlChatSearch"_s));
        QTRY_COMPARE(card(view, u"Approval queue"_s)->subtitle(), u"6 pending items from LocalDB"_s);
        const QPointer<QLineEdit> search = view.sectionContent()->findChild<QLineEdit*>(u"controlChatSearch"_s);
        const QPointer<QComboBox> picker = view.sectionContent()->findChild<QComboBox*>(u"controlChatPicker"_s);
        // The first draft's title: its row stays as it was while other rows come and change.
        const QPointer<QWidget> draftRow = card(view, u"Approval queue"_s)->findChild<QWidget*>(u"approvalTitle"_s);
        QVERIFY(draftRow);

        search->setFocus();
        QTest::keyClicks(search, u"Chat 1"_s);
        QCOMPARE(pickerItems(picker).size(), 1 + 11);
        QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 40);
        bar->setValue(40);

        QVERIFY(f.database.engineExec(u"INSERT INTO unified_message(id, conversation_id, direction, body, ts, "
                                      "provider_msg_id) VALUES('m1', 'wa:3', 'in', 'hello', 500, 'p1')"_s));
        QVERIFY(f.database.engineExec(u"UPDATE unified_conversation SET last_ts = 500 WHERE id = 'wa:3'"_s));
        addChats(f, 100, 100);
        addPendingDraft(f, u"d7"_s);
        // What the screen's tick reads, and the draft watch's own read.
        f.controller.refreshApprovalControlChat(true);
        f.dispatcher.refreshDrafts();
        QTRY_VERIFY(picker && pickerItems(picker).contains(u"Chat 100"_s));
        QTRY_COMPARE(card(view, u"Approval queue"_s)->subtitle(), u"7 pending items from LocalDB"_s);
        QTRY_COMPARE(card(view, u"Approval queue"_s)->findChildren<QWidget*>(u"approvalTitle"_s).size(), 7);

        QVERIFY(search);
        QVERIFY(search->hasFocus());
        QCOMPARE(search->text(), u"Chat 1"_s);
        QCOMPARE(search->cursorPosition(), 6);
        QCOMPARE(bar->value(), 40);
        QVERIFY(draftRow);
        QCOMPARE(view.sectionContent()->findChild<QComboBox*>(u"controlChatPicker"_s), picker.data());

        QTest::keyClicks(QApplication::focusWidget(), u"00"_s);
        QCOMPARE(search->text(), u"Chat 100"_s);
        QCOMPARE(pickerItems(picker), QStringList({ u"None (off)"_s, u"Chat 100"_s }));
    }

    // Every section that follows a store keeps the control the user is on, and what was typed in it.
    void theFocusedControlStaysAsItsSectionFollowsItsStores()
    {
        SettingsFixture f;
        f.store.add(u"Work"_s, Channel::LinkedIn);
        WebSync webSync;
        QList<WorkspaceRow> workspaces;
        for (int i = 0; i < 50; ++i)
            workspaces.append({ u"ws-%1"_s.arg(i), u"Team %1"_s.arg(i), "", "org-1", "Acme", "", i == 0 });
        webSync.setWorkspaces(workspaces);
        f.controller.setWebServices(nullptr, &webSync, nullptr);
        FocusedWindow w(&f.controller);
        SettingsView& view = *w.view;
        QVERIFY(QTest::qWaitForWindowActive(&w.window, TestWait::timeoutMs));

        struct Case
        {
            const char* name;
            SettingsSection section;
            // The control the user is on, and what is typed into it, if anything.
            std::function<QWidget*()> control;
            QString typed;
            // A change of a store, and what shows once the screen has followed it.
            std::function<void()> change;
            std::function<bool()> followed;
        };
        const QList<Case> cases {
            { "sync health", SettingsSection::Sync,
              [&view] {
                  for (QPushButton* button : view.sectionContent()->findChildren<QPushButton*>()) {
                      if (button->text() == u"Sync now"_s)
                          return static_cast<QWidget*>(button);
                  }
                  return static_cast<QWidget*>(nullptr);
              },
              QString(),
              [&f] {
                  QVERIFY(f.database.engineExec(u"INSERT INTO sync_health(source, status, counts_json, updated_at) "
                                                "VALUES ('inbox', 'ok', '{}', 1)"_s));
                  f.controller.refreshSyncHealth();
              },
              [&view] { return card(view, u"sync_health"_s)->subtitle() == u"1 LocalDB row"_s; } },
            { "an account added", SettingsSection::Channels,
              [&view] {
                  ChannelCardView* linkedIn = cardTitled(view, u"LinkedIn"_s);
                  return linkedIn ? static_cast<QWidget*>(linkedIn->rows().value(0)->findChild<QToolButton*>())
                                  : nullptr;
              },
              QString(), [&f] { f.store.add(u"Other"_s, Channel::LinkedIn); },
              [&view] { return cardTitled(view, u"LinkedIn"_s)->rows().size() == 2; } },
            { "a directory refresh", SettingsSection::Workspaces,
              [&view] {
                  auto* picker = view.sectionContent()->findChild<QComboBox*>(u"workspacePicker"_s);
                  return picker ? static_cast<QWidget*>(picker->lineEdit()) : nullptr;
              },
              u"Team 4"_s, [&webSync] { webSync.refresh(); },
              [&view] {
                  for (const QLabel* label : card(view, u"Workspaces"_s)->findChildren<QLabel*>()) {
                      if (label->text() == u"Sign in first"_s)
                          return true;
                  }
                  return false;
              } },
            { "the MCP command copied", SettingsSection::Advanced,
              [&view] { return view.sectionContent()->findChild<QCheckBox*>(u"notifyOnNewMessage"_s); }, QString(),
              [&f] { f.controller.noteMcpCommandCopied(); },
              [&view] { return view.sectionContent()->findChild<QPushButton*>(u"mcpCopy"_s)->text() == u"Copied"_s; } },
        };
        for (const Case& c : cases) {
            f.controller.setSelectedSection(c.section);
            QTRY_VERIFY2(c.control(), c.name);
            const QPointer<QWidget> control = c.control();
            control->setFocus();
            QVERIFY2(control->hasFocus(), c.name);
            if (!c.typed.isEmpty())
                QTest::keyClicks(control, c.typed);
            const QPointer<QWidget> content = view.sectionContent();

            c.change();
            QTRY_VERIFY2(c.followed(), c.name);
            QVERIFY2(control && control->hasFocus(), c.name);
            QCOMPARE(view.sectionContent(), content.data());
            if (auto* field = qobject_cast<QLineEdit*>(control.data()))
                QCOMPARE(field->text(), c.typed);
        }
    }

    void connectSheetIsBusyWhileTheSecretIsStoredAndShowsAFailedWrite()
    {
        SettingsFixture f;
        f.fakeSecrets.setFailing(true);
        f.fakeSecrets.setAnswerLater(true);
        SettingsView view(&f.controller);
        view.show();
        f.controller.runCardAction(ChannelCardModel::card(Channel::Telegram));
        QTRY_VERIFY(view.connectSheet());
        ConnectSheet* sheet = view.connectSheet();
        QVERIFY(!sheet->connectButton()->isEnabled());
        QTest::keyClick(sheet->fields().constFirst(), Qt::Key_Return);
        QVERIFY(sheet->isVisible());

        QTest::keyClicks(sheet->fields().constFirst(), u" 123:abc "_s);
        QVERIFY(sheet->connectButton()->isEnabled());
        sheet->connectButton()->click();
        // Until the keyring answers: nothing to press but Cancel, the button says why.
        QVERIFY(!sheet->connectButton()->isEnabled());
        QVERIFY(sheet->cancelButton()->isEnabled());
        QCOMPARE(sheet->connectButton()->text(), u"Connecting\u2026"_s);
        QVERIFY(sheet->fields().constFirst()->isReadOnly());

        QTRY_VERIFY(sheet->errorBar()->text().startsWith(u"Saving the bot token failed"_s));
        QVERIFY(sheet->isVisible());
        // The message gets the height it needs at the sheet's width, above the buttons.
        MessageBar* bar = sheet->errorBar();
        QTRY_VERIFY(bar->isVisible() && bar->height() >= bar->heightForWidth(bar->width()));
        QVERIFY(bar->geometry().bottom() < sheet->connectButton()->geometry().top());
        QCOMPARE(sheet->connectButton()->text(), u"Connect"_s);
        QVERIFY(sheet->connectButton()->isEnabled());
        QCOMPARE(sheet->fields().constFirst()->text(), u" 123:abc "_s);
        QVERIFY(!sheet->fields().constFirst()->isReadOnly());
        QVERIFY(f.store.accounts().isEmpty());

        f.fakeSecrets.setFailing(false);
        sheet->connectButton()->click();
        QVERIFY(view.connectSheet());
        QTRY_VERIFY(!view.connectSheet());
        QCOMPARE(f.fakeSecrets.item(Keychain::service, u"telegram-bot"_s)->secret, u"123:abc"_s);
        QCOMPARE(f.store.accounts().size(), 1);
    }

    // A keyring that never answers: the sheet says so once the wait is over and can be connected again, Cancel
    // works all along, and the late answer of a connect given up starts nothing and leaves no secret behind.
    void connectSheetNamesASilentKeyringAndCancelGivesTheConnectUp()
    {
        for (const bool cancelled : { false, true }) {
            SettingsFixture f;
            f.fakeSecrets.holdAnswers();
            SettingsView view(&f.controller);
            view.show();
            f.controller.runCardAction(ChannelCardModel::card(Channel::Telegram));
            QTRY_VERIFY(view.connectSheet());
            const QPointer<ConnectSheet> sheet = view.connectSheet();
            QTest::keyClicks(sheet->fields().constFirst(), u"123:abc"_s);
            sheet->connectButton()->click();
            QCOMPARE(f.fakeSecrets.heldAnswers(), 1);
            QCOMPARE(sheet->connectButton()->text(), u"Connecting\u2026"_s);
            QVERIFY(sheet->cancelButton()->isEnabled());
            QCOMPARE(f.store.accounts().size(), 1);

            if (cancelled) {
                sheet->cancelButton()->click();
                QTRY_VERIFY(!view.connectSheet());
                QVERIFY(f.store.accounts().isEmpty());
            } else {
                f.scheduler.advance(Keychain::answerWaitMs - 1);
                QCOMPARE(sheet->connectButton()->text(), u"Connecting\u2026"_s);
                f.scheduler.advance(1);
                QCOMPARE(sheet->errorBar()->text(),
                         u"Saving the bot token failed: the keyring did not answer. Unlock the keyring (your "
                         "desktop's password manager) and connect again."_s);
                QCOMPARE(sheet->connectButton()->text(), u"Connect"_s);
                QVERIFY(sheet->connectButton()->isEnabled());
                QVERIFY(!sheet->fields().constFirst()->isReadOnly());
                QVERIFY(f.store.accounts().isEmpty());
            }

            f.fakeSecrets.releaseAnswers();
            QVERIFY(f.store.accounts().isEmpty());
            QVERIFY(!f.fakeSecrets.item(Keychain::service, u"telegram-bot"_s));
            QCOMPARE(f.engine.runtimeStates().size(), 0);
            QCOMPARE(f.fake.launches().size(), qsizetype(0));
            if (cancelled)
                continue;

            // Unlocked now: the same sheet connects.
            sheet->connectButton()->click();
            QTRY_VERIFY(!view.connectSheet());
            QCOMPARE(f.fakeSecrets.item(Keychain::service, u"telegram-bot"_s)->secret, u"123:abc"_s);
            QCOMPARE(f.store.accounts().size(), 1);
            QTRY_COMPARE(f.fake.launches().size(), qsizetype(1));
        }
    }
};

PAVONET_TEST_CLASS(TestSettingsView)
#include "TestSettingsView.moc"
