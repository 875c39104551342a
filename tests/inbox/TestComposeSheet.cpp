#include "inbox/ComposeSheet.h"

#include "TestRegistry.h"
#include "engines/AccountStore.h"
#include "inbox/ComposeController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

struct Sheet
{
    QTemporaryDir dir;
    AccountStore store { dir.filePath(u"accounts.json"_s) };
    // What "Queue draft" handed over: account name, recipient, message.
    QList<QStringList> submitted;
    ComposeController compose { store,
                                [this](const Account& account, const QString& recipient, const QString& message) {
                                    submitted.append({ account.name, recipient, message });
                                    return Result<void>();
                                } };
};
} // namespace

class TestComposeSheet final : public QObject
{
    Q_OBJECT

private slots:
    void queueDraftFollowsTheControllersValidity()
    {
        Sheet s;
        s.store.add(u"Sales"_s, Channel::WhatsApp);
        const Account mail = s.store.add(u"Mail"_s, Channel::Email);
        ComposeSheet sheet(&s.compose);
        QCOMPARE(sheet.accountPicker()->itemText(0), u"Sales \u00B7 WhatsApp"_s);
        QCOMPARE(sheet.accountPicker()->currentIndex(), 0);
        QVERIFY(!sheet.queueButton()->isEnabled());

        QTest::keyClicks(sheet.recipientField(), u"12345"_s);
        QTest::keyClicks(sheet.messageField(), u"Hi"_s);
        QCOMPARE(s.compose.recipient(), u"12345"_s);
        QCOMPARE(s.compose.message(), u"Hi"_s);
        QVERIFY(sheet.queueButton()->isEnabled());

        // The same recipient under an e-mail account is not valid, and the field asks for an address.
        sheet.accountPicker()->setCurrentIndex(1);
        emit sheet.accountPicker()->activated(1);
        QCOMPARE(s.compose.accountId(), std::optional(mail.id));
        QVERIFY(!sheet.queueButton()->isEnabled());
        QCOMPARE(sheet.recipientField()->placeholderText(), u"Email address"_s);
    }

    void returnInTheMessageQueuesOnlyValidInput()
    {
        Sheet s;
        s.store.add(u"Sales"_s, Channel::Telegram);
        ComposeSheet sheet(&s.compose);
        QTest::keyClicks(sheet.recipientField(), u"  @handle "_s);
        QTest::keyClick(sheet.messageField(), Qt::Key_Return);
        QCOMPARE(s.submitted.size(), 0);

        // Shift+Return starts a new line; Return queues what was typed, untrimmed.
        QTest::keyClicks(sheet.messageField(), u"Hello"_s);
        QTest::keyClick(sheet.messageField(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(sheet.messageField(), u"there"_s);
        QTest::keyClick(sheet.messageField(), Qt::Key_Return);
        QCOMPARE(s.submitted, (QList<QStringList> { { u"Sales"_s, u"  @handle "_s, u"Hello\nthere"_s } }));
    }

    void withoutAccountsOnlyCancelIsLeft()
    {
        Sheet s;
        ComposeSheet sheet(&s.compose);
        QVERIFY(!sheet.accountPicker());
        QVERIFY(!sheet.queueButton()->isEnabled());
        const QList<QLabel*> labels = sheet.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
            return label->text() == u"Connect an account in Settings first."_s;
        }));

        sheet.open();
        QSignalSpy dismissed(&s.compose, &ComposeController::dismissRequested);
        sheet.cancelButton()->click();
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(!sheet.isVisible());
    }
};

PAVONET_TEST_CLASS(TestComposeSheet)
#include "TestComposeSheet.moc"
