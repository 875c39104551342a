#include "TestRegistry.h"

#include "AI/JexAI.h"
#include "base/AppNotifications.h"
#include "db/CRMQueries.h"
#include "doubles/TempDatabase.h"
#include "inbox/inspector/AddDealSheet.h"
#include "inbox/inspector/CRMPane.h"

#include "AI/AskJexController.h"
#include "inbox/inspector/InspectorButton.h"
#include "inbox/inspector/InspectorCard.h"
#include "ui/MessageBar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace TestCRMPaneFile {
namespace {
ContactRow contactRow(const QString& id, const QString& name, const QStringList& platforms = {})
{
    ContactRow row;
    row.id = id;
    row.name = name;
    row.platforms = platforms;
    return row;
}

void addContact(TempDatabase& t, const QString& id, const QString& name, const QString& email = {})
{
    const QString workspace = t.db().activeWorkspaceId();
    t.engineExec(QStringLiteral("INSERT INTO contact(id, workspace_id, display_name, updated_at) "
                                "VALUES('%1', '%2', '%3', 1);")
                     .arg(id, workspace, name));
    t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, contact_id, last_ts) "
                                "VALUES('cv:%1', '%2', 'WHATSAPP', '%1', 1);")
                     .arg(id, workspace));
    if (!email.isEmpty()) {
        t.engineExec(
            QStringLiteral("INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, email) "
                           "VALUES('id:%1', '%2', '%1', 'EMAIL', 'h:%1', '%3');")
                .arg(id, workspace, email));
    }
}

// The pane's buttons by title, or by tooltip for those that show only a symbol.
QList<QPushButton*> buttons(QWidget* root, const QString& textOrTip)
{
    QList<QPushButton*> found;
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == textOrTip || button->toolTip() == textOrTip)
            found.append(button);
    }
    return found;
}

bool hasLabel(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    return false;
}

// Waits for the identity read the pane's controller started last.
[[nodiscard]] bool identityArrived(CRMPane& pane)
{
    QSignalSpy identity(pane.controller(), &CRMPaneController::identityChanged);
    return identity.wait(TestWait::timeoutMs);
}

// The "+" beside an input field.
QPushButton* plusBeside(QLineEdit* field)
{
    QWidget* row = field->parentWidget()->parentWidget();
    const QList<InspectorButton*> found = row->findChildren<InspectorButton*>();
    return found.size() == 1 ? found.first() : nullptr;
}
} // namespace

class TestCRMPane final : public QObject
{
    Q_OBJECT

    const JexAI m_ai;

private slots:
    void init()
    {
        QSettings settings;
        for (InspectorSection section : CRMPaneController::sections())
            settings.remove(CRMPaneController::sectionKey(section));
    }

    void headerBadgeAndIdentitySection()
    {
        TempDatabase t;
        addContact(t, "ct:a", "Anna", "a@x.org");
        addContact(t, "ct:b", "Bob");
        int raises = 0;

        CRMPane lonely(m_ai, InspectorEngine(t.db(), [&] { ++raises; }), contactRow("ct:b", "Bob", { "WHATSAPP" }), {},
                       {});
        QVERIFY(identityArrived(lonely));
        QVERIFY(lonely.cardFor(InspectorSection::Identity)->isHidden());
        QVERIFY(!lonely.cardFor(InspectorSection::Memory)->isHidden());
        QVERIFY(hasLabel(&lonely, "via WhatsApp"));
        QVERIFY(!hasLabel(&lonely, "Same person \u00B7 1 channels"));
        QVERIFY(hasLabel(&lonely, "Nothing yet \u2014 agents save durable facts here as you work."));

        addContact(t, "ct:c", "Cleo", "a@x.org");
        CRMPane pane(m_ai, InspectorEngine(t.db(), [&] { ++raises; }),
                     contactRow("ct:a", "Anna", { "WHATSAPP", "EMAIL", "SMS" }), {}, {});
        QVERIFY(identityArrived(pane));
        QVERIFY(!pane.cardFor(InspectorSection::Identity)->isHidden());
        QVERIFY(hasLabel(&pane, "Same person \u00B7 3 channels"));
        QVERIFY(hasLabel(&pane, "Same as Cleo?"));
        QVERIFY(hasLabel(&pane, "matching email"));

        // Merging from the row's own button: the row that was clicked is replaced by the merge row.
        const QList<QPushButton*> merge = buttons(&pane, "Merge");
        QCOMPARE(merge.size(), 1);
        QTest::mouseClick(merge.first(), Qt::LeftButton);
        QCOMPARE(raises, 1);
        QTRY_VERIFY(hasLabel(&pane, "Merged with Cleo"));
        QVERIFY(!hasLabel(&pane, "Same as Cleo?"));
        QCOMPARE(buttons(&pane, "Unmerge").size(), 1);
    }

    void collapsedSectionStaysCollapsed()
    {
        TempDatabase t;
        {
            CRMPane pane(m_ai, InspectorEngine(t.db(), {}), contactRow("ct:a", "Anna"), {}, {});
            InspectorCard* deals = pane.cardFor(InspectorSection::Deals);
            QVERIFY(deals->isExpanded());
            QVERIFY(!deals->content()->isHidden());
            QTest::mouseClick(deals->header(), Qt::LeftButton);
            QVERIFY(!deals->isExpanded());
            QVERIFY(deals->content()->isHidden());
            QCOMPARE(QSettings().value("qorv.inbox.inspector.deals.open").toBool(), false);
            pane.setContact(contactRow("ct:b", "Bob"));
            QVERIFY(!deals->isExpanded());
        }
        CRMPane again(m_ai, InspectorEngine(t.db(), {}), contactRow("ct:c", "Cleo"), {}, {});
        QVERIFY(!again.cardFor(InspectorSection::Deals)->isExpanded());
        QVERIFY(again.cardFor(InspectorSection::Deals)->content()->isHidden());
        QVERIFY(again.cardFor(InspectorSection::Notes)->isExpanded());
    }

    void actions()
    {
        TempDatabase t;
        CRMPane pane(m_ai, InspectorEngine(t.db(), {}), contactRow("ct:a", "Anna"), {}, {});
        QVERIFY(pane.askJexButton()->isEnabled());
        QTest::mouseClick(pane.askJexButton(), Qt::LeftButton);
        QVERIFY(pane.askJexSheet());
        QCOMPARE(pane.askJexSheet()->controller()->contact().id, QStringLiteral("ct:a"));
        pane.askJexSheet()->close();
        QTRY_VERIFY(!pane.askJexSheet());
        QSignalSpy posted(AppNotifications::instance(), &AppNotifications::posted);
        QTest::mouseClick(pane.messageButton(), Qt::LeftButton);
        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted.first().at(0).toString(), QStringLiteral("qorv.focusComposer"));
    }

    void addDealSheet()
    {
        TempDatabase t;
        addContact(t, "ct:a", "Anna");
        int raises = 0;
        CRMPane pane(m_ai, InspectorEngine(t.db(), [&] { ++raises; }), contactRow("ct:a", "Anna"), {}, {});
        pane.show();
        QVERIFY(hasLabel(&pane, "No deals yet \u2014 add one for this contact."));

        QTest::mouseClick(buttons(&pane, "Add Deal").value(0), Qt::LeftButton);
        QPointer<AddDealSheet> sheet = pane.addDealSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QVERIFY(!sheet->addButton()->isEnabled());
        QTest::keyClicks(sheet->nameField(), "  ");
        QVERIFY(!sheet->addButton()->isEnabled());
        QTest::keyClicks(sheet->nameField(), "Renewal");
        QVERIFY(sheet->addButton()->isEnabled());
        // Return in a field neither submits nor closes.
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->stagePicker()->count(), 6);
        sheet->stagePicker()->setCurrentText("Won");
        QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QVERIFY(!pane.controller()->showAddDeal());
        QCOMPARE(raises, 1);
        QCOMPARE(pane.controller()->deals().value(0).name, QStringLiteral("Renewal"));
        QCOMPARE(pane.controller()->deals().value(0).stage, QStringLiteral("Won"));
        QTRY_VERIFY(hasLabel(&pane, "Renewal"));

        // A new presentation starts empty; Cancel stores nothing.
        QTest::mouseClick(buttons(&pane, "Add Deal").value(0), Qt::LeftButton);
        sheet = pane.addDealSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->nameField()->text(), QString());
        QCOMPARE(sheet->stagePicker()->currentText(), QStringLiteral("New"));
        QTest::keyClicks(sheet->nameField(), "Second");
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QCOMPARE(pane.controller()->deals().size(), 1);
        QCOMPARE(raises, 1);
    }

    void notesAndTasksInputs()
    {
        TempDatabase t;
        addContact(t, "ct:a", "Anna");
        QStringList notes;
        CRMPane pane(m_ai, InspectorEngine(t.db(), {}), contactRow("ct:a", "Anna"), {},
                     [&](const QString& text) -> Result<void> {
                         notes.append(text);
                         return {};
                     });

        // Return adds, as the "+" beside the field does.
        QTest::keyClicks(pane.noteField(), "call back");
        QTest::keyClick(pane.noteField(), Qt::Key_Return);
        QCOMPARE(notes, QStringList { "call back" });
        QCOMPARE(pane.noteField()->text(), QString());
        QTest::keyClicks(pane.noteField(), "and again");
        QTest::mouseClick(plusBeside(pane.noteField()), Qt::LeftButton);
        QCOMPARE(notes, (QStringList { "call back", "and again" }));
        pane.setNotes({ NoteRow { "n1", "call back", 1 } });
        QVERIFY(hasLabel(&pane, "call back"));

        QTest::keyClicks(pane.taskField(), "Send offer");
        QTest::keyClick(pane.taskField(), Qt::Key_Enter);
        QCOMPARE(pane.taskField()->text(), QString());
        QTRY_VERIFY(hasLabel(&pane, "Send offer"));

        // Completing from the row's own button removes the row.
        const QList<QPushButton*> complete = buttons(&pane, "Complete task");
        QCOMPARE(complete.size(), 1);
        QTest::mouseClick(complete.first(), Qt::LeftButton);
        QVERIFY(pane.controller()->tasks().isEmpty());
        QTRY_VERIFY(hasLabel(&pane, "No open tasks yet \u2014 add one for this contact."));
        QTRY_VERIFY(!hasLabel(&pane, "Send offer"));
    }

    void failedWriteShowsAnErrorBarUntilDismissed()
    {
        TempDatabase t;
        addContact(t, "ct:a", "Anna");
        CRMPane pane(m_ai, InspectorEngine(t.db(), {}), contactRow("ct:a", "Anna"), {}, {});
        QVERIFY(!pane.errorBar()->isVisibleTo(&pane));

        t.engineExec("CREATE TRIGGER refuse_task BEFORE INSERT ON crm_task BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        QTest::keyClicks(pane.taskField(), "Send offer");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*refused.*"));
        QTest::mouseClick(plusBeside(pane.taskField()), Qt::LeftButton);
        QVERIFY(pane.errorBar()->isVisibleTo(&pane));
        QCOMPARE(pane.errorBar()->text(), QStringLiteral("Adding the task failed: refused"));
        QCOMPARE(pane.taskField()->text(), QStringLiteral("Send offer"));

        QCOMPARE(buttons(&pane, "Dismiss"), QList<QPushButton*> { pane.errorBar()->dismissButton() });
        QTest::mouseClick(pane.errorBar()->dismissButton(), Qt::LeftButton);
        QVERIFY(!pane.errorBar()->isVisibleTo(&pane));
        QCOMPARE(pane.controller()->errorText(), QString());
    }

    // Another program touches the database file while the user types in the inspector: what was typed cannot be
    // stored while the file is checked, and it stays where it was typed with the reason (the add-deal sheet stays
    // open); the same press once the check is done stores it.
    void whatWasTypedStaysWhileTheFileIsChecked_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("note") << "note";
        QTest::newRow("task") << "task";
        QTest::newRow("deal") << "deal";
    }
    void whatWasTypedStaysWhileTheFileIsChecked()
    {
        QFETCH(QString, input);
        TempDatabase t;
        addContact(t, "ct:a", "Anna");
        // Stored as the inbox stores a note: one press of its own.
        CRMPane pane(m_ai, InspectorEngine(t.db(), {}), contactRow("ct:a", "Anna"), {}, [&t](const QString& text) {
            return t.db().press("Saving the note", [&] { return CRMQueries(t.db()).addNote("ct:a", text); });
        });
        pane.show();
        QVERIFY(identityArrived(pane));
        const QString typed = "Call back at 5";
        const QString table = input == "note" ? "contact_note" : input == "task" ? "crm_task" : "crm_deal";
        const QString stored = QStringLiteral("SELECT group_concat(%1) FROM %2;")
                                   .arg(input == "note"       ? "body"
                                            : input == "task" ? "title"
                                                              : "name",
                                        table);
        QPointer<AddDealSheet> sheet;
        QLineEdit* field = input == "note" ? pane.noteField() : pane.taskField();
        if (input == "deal") {
            QTest::mouseClick(buttons(&pane, "Add Deal").value(0), Qt::LeftButton);
            sheet = pane.addDealSheet();
            QVERIFY(sheet);
            field = sheet->nameField();
            sheet->stagePicker()->setCurrentText("Won");
        }
        QTest::keyClicks(field, typed);
        const auto press = [&] {
            if (sheet)
                QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
            else
                QTest::keyClick(field, Qt::Key_Return);
        };
        const QString action = input == "note" ? "Saving the note"
            : input == "task"                  ? "Adding the task"
                                               : "Adding the deal";

        QVERIFY(t.touchFile());
        press();
        QCOMPARE(field->text(), typed);
        QVERIFY(pane.errorBar()->isVisibleTo(&pane));
        QCOMPARE(pane.errorBar()->text(), action + " failed: " + TempDatabase::checkingReason);
        if (input == "deal") {
            QVERIFY(sheet && sheet->isVisible());
            QCOMPARE(sheet->stagePicker()->currentText(), QStringLiteral("Won"));
            QCOMPARE(sheet->errorBar()->text(), pane.errorBar()->text());
            QVERIFY(sheet->errorBar()->isVisibleTo(sheet));
        }
        QCOMPARE(t.engineScalar(stored), std::nullopt);

        QTRY_VERIFY(t.fileChecked());
        press();
        QCOMPARE(t.engineScalar(stored), typed);
        QVERIFY(!pane.errorBar()->isVisibleTo(&pane));
        if (input == "deal") {
            QTRY_VERIFY(!sheet);
            QCOMPARE(pane.controller()->deals().value(0).stage, QStringLiteral("Won"));
        } else {
            QCOMPARE(field->text(), QString());
        }
    }

    // A long word without a break (a link, a token) in a note or a message wraps inside the pane instead of
    // widening its column past the pane's edge, where every card's right side would be cut off.
    void longWordsWrapInsideThePane()
    {
        TempDatabase t;
        addContact(t, "ct:a", "Anna");
        const QString word = QString(300, QLatin1Char('Z'));
        t.engineExec(QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, ts) "
                                    "VALUES('m1', 'cv:ct:a', 'IN', 'see %1', 5);")
                         .arg(word));
        CRMPane pane(m_ai, InspectorEngine(t.db(), {}), contactRow("ct:a", "Anna"),
                     { NoteRow { "n1", "note " + word, 4 } }, {});
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane, TestWait::timeoutMs));
        QTRY_VERIFY(hasLabel(&pane, "see " + word));
        auto* scroll = pane.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QTRY_COMPARE(scroll->widget()->width(), scroll->viewport()->width());
    }
};

PAVONET_TEST_CLASS(TestCRMPane)
} // namespace TestCRMPaneFile
#include "TestCRMPane.moc"
