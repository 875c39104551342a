#include "inbox/thread/ComposerBar.h"

#include "TestRegistry.h"
#include "base/AppNotifications.h"
#include "inbox/thread/ThreadFixture.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/VoiceRecorder.h"
#include "ui/QorvTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace TestComposerBarFile {
namespace {
const QString chat = QStringLiteral("15550001111@s.whatsapp.net");

// A composer bar in a shown, active window over a thread with fake recorders, open on a WhatsApp chat of the
// account "sales" (whose engine runs only when asked for) and showing the given channels.
struct Rig
{
    ThreadFixture f;
    ThreadPaneController& pane = f.thread;
    ManualMicrophonePermission& permission = f.permission;
    FakeAudioCapture::Log& log = f.log;
    ManualScheduler& scheduler = f.scheduler;
    QWidget window;
    ComposerBar* bar = new ComposerBar(&pane, &window);
    QWidget* elsewhere = new QWidget(&window);

    explicit Rig(const QStringList& platforms = { QStringLiteral("WHATSAPP") }, bool engineRuns = false)
    {
        f.addAccount(QStringLiteral("Sales"), Channel::WhatsApp, engineRuns);
        f.addConversation(QStringLiteral("WHATSAPP"), QStringLiteral("sales"), chat, QStringLiteral("Ana"), 1000);
        ContactRow contact = f.contact(QStringLiteral("ct:WHATSAPP:") + chat);
        contact.platforms = platforms;
        pane.setContact(contact);
        elsewhere->setFocusPolicy(Qt::StrongFocus);
        elsewhere->setGeometry(0, 300, 10, 10);
        bar->setGeometry(0, 0, 420, 260);
        window.resize(420, 320);
        window.show();
        window.activateWindow();
    }

    // The texts the engine was asked to send, in order, once `count` of them arrived.
    QStringList sent(qsizetype count)
    {
        QStringList texts;
        if (!QTest::qWaitFor([&] { return f.commands(QStringLiteral("send")).size() >= count; }))
            return texts;
        for (const QJsonObject& command : f.commands(QStringLiteral("send")))
            texts << command.value(QStringLiteral("text")).toString();
        return texts;
    }
};
} // namespace

class TestComposerBar : public QObject
{
    Q_OBJECT

private slots:
    void trailingControlFollowsTextAndChannel()
    {
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window, TestWait::timeoutMs));
        QVERIFY(rig.bar->voiceNoteButton()->isVisible());
        QVERIFY(!rig.bar->sendButton()->isVisible());
        QVERIFY(!rig.bar->dictateButton()->isVisible());

        QTest::keyClicks(rig.bar->field(), QStringLiteral("  hi"));
        QCOMPARE(rig.pane.composer(), QStringLiteral("  hi"));
        QVERIFY(rig.bar->sendButton()->isVisible());
        QVERIFY(!rig.bar->voiceNoteButton()->isVisible());

        rig.pane.setComposer(QStringLiteral("   "));
        QCOMPARE(rig.bar->field()->toPlainText(), QStringLiteral("   "));
        rig.pane.setReplyPlatform(QStringLiteral("EMAIL"));
        QVERIFY(rig.bar->dictateButton()->isVisible());
        QVERIFY(rig.bar->dictateButton()->isEnabled());
        QVERIFY(!rig.bar->sendButton()->isVisible());
        QVERIFY(!rig.bar->rewriteButton()->isEnabled());
    }

    void keysOfTheField()
    {
        Rig rig({ QStringLiteral("WHATSAPP") }, true);
        QVERIFY(QTest::qWaitForWindowActive(&rig.window, TestWait::timeoutMs));
        QPlainTextEdit* field = rig.bar->field();
        field->setFocus();

        // Ctrl+Return does nothing while the Send button is absent, in the field and elsewhere; Return submits
        // whatever the field holds, and blank text sends nothing.
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        rig.elsewhere->setFocus();
        QTest::keyClick(rig.elsewhere, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(rig.pane.composer(), QString());
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral(" "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(rig.pane.composer(), QStringLiteral(" "));

        // Shift+Return starts a new line; Return sends.
        QTest::keyClicks(field, QStringLiteral("one"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("two"));
        QCOMPARE(rig.pane.composer(), QStringLiteral(" one\ntwo"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(rig.pane.composer(), QString());
        QCOMPARE(field->toPlainText(), QString());

        // Ctrl+Return sends while the Send button shows, from the field and from elsewhere in the window.
        QTest::keyClicks(field, QStringLiteral("three"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("four"));
        rig.elsewhere->setFocus();
        QTest::keyClick(rig.elsewhere, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(rig.pane.composer(), QString());
        // Commands reach the engine in order: a blank send would stand among them.
        QCOMPARE(rig.sent(3),
                 QStringList({ QStringLiteral("one\ntwo"), QStringLiteral("three"), QStringLiteral("four") }));
    }

    void fieldGrowsFromOneToFiveLines()
    {
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window, TestWait::timeoutMs));
        QPlainTextEdit* field = rig.bar->field();
        const int one = field->height();
        QCOMPARE(one, rig.bar->fieldHeightFor(1));

        rig.pane.setComposer(QStringLiteral("a\nb\nc"));
        QCOMPARE(rig.bar->fieldLineCount(), 3);
        QCOMPARE(field->height(), rig.bar->fieldHeightFor(3));
        QVERIFY(field->height() > one);

        rig.pane.setComposer(QStringLiteral("a\nb\nc\nd\ne"));
        const int five = field->height();
        rig.pane.setComposer(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh"));
        QCOMPARE(field->height(), five);
        QCOMPARE(five, rig.bar->fieldHeightFor(5));

        // A long line wraps, and its wrapped lines count.
        rig.pane.setComposer(QString(40, QLatin1Char('w')).append(QLatin1Char(' ')).repeated(6));
        QVERIFY(rig.bar->fieldLineCount() > 1);
        QVERIFY(field->height() > one);

        rig.pane.setComposer(QString());
        QCOMPARE(field->height(), one);
    }

    void focusComposerFocusesTheFieldAndEditingFollows()
    {
        Rig rig;
        QVERIFY(QTest::qWaitForWindowActive(&rig.window, TestWait::timeoutMs));
        rig.elsewhere->setFocus();
        QVERIFY(!rig.pane.composerEditing());
        AppNotifications::post(NotificationName::focusComposer);
        QTRY_VERIFY(rig.bar->field()->hasFocus());
        QVERIFY(rig.pane.composerEditing());
        rig.elsewhere->setFocus();
        QTRY_VERIFY(!rig.pane.composerEditing());
    }

    // Tab leaves the field for the buttons after it, Shift+Tab goes back: the field does not keep the keyboard.
    void tabLeavesTheField()
    {
        Rig rig;
        QVERIFY(QTest::qWaitForWindowActive(&rig.window, TestWait::timeoutMs));
        rig.pane.setComposer(QStringLiteral("hello"));
        rig.bar->field()->setFocus();
        QTest::keyClick(rig.bar->field(), Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next != rig.bar->field());
        QVERIFY(rig.bar->isAncestorOf(next));
        QCOMPARE(rig.bar->field()->toPlainText(), QStringLiteral("hello"));
        QCOMPARE(next->toolTip(), QStringLiteral("Send"));
    }

    // Text already in the field takes the new text colour when the desktop switches to dark.
    void typedTextFollowsALiveSwitchToDark()
    {
        const auto restore = qScopeGuard([] { QorvTheme::setSystemAppearance(Appearance::Light); });
        QorvTheme::setSystemAppearance(Appearance::Light);
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window, TestWait::timeoutMs));
        rig.pane.setComposer(QStringLiteral("MMMMMMMM"));
        QPlainTextEdit* field = rig.bar->field();
        const auto lightest = [&rig, field] {
            const QImage shot
                = rig.window.grab(QRect(field->mapTo(&rig.window, QPoint(0, 0)), field->size())).toImage();
            int most = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    most = std::max(most, shot.pixelColor(x, y).lightness());
            return most;
        };
        QorvTheme::setSystemAppearance(Appearance::Dark);
        QTRY_COMPARE(field->palette().color(QPalette::Text), QorvTheme::foreground().resolve(Appearance::Dark));
        QTRY_VERIFY2(lightest() > 180, qPrintable(QString::number(lightest())));
    }

    void errorBannerShowsAndDismisses()
    {
        Rig rig({ QStringLiteral("WHATSAPP"), QStringLiteral("EMAIL"), QStringLiteral("TELEGRAM") });
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window, TestWait::timeoutMs));
        QVERIFY(!rig.bar->errorBanner()->isVisible());
        rig.pane.setSendError(QStringLiteral("Account wa1 is not connected"));
        QVERIFY(rig.bar->errorBanner()->isVisible());
        QCOMPARE(rig.bar->errorText()->text(), QStringLiteral("Account wa1 is not connected"));
        rig.bar->errorBanner()->findChild<QToolButton*>()->click();
        QVERIFY(!rig.pane.sendError());
        QVERIFY(!rig.bar->errorBanner()->isVisible());

        // The channel menu lists the contact's channels by short label; a choice clears the error.
        rig.pane.setSendError(QStringLiteral("No WA conversation for this contact"));
        QVERIFY(rig.bar->replyChannelButton()->isVisible());
        const QList<QAction*> actions = rig.bar->replyChannelButton()->menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("WA"));
        actions.at(2)->trigger();
        QCOMPARE(rig.pane.replyPlatform(), QStringLiteral("TELEGRAM"));
        QVERIFY(!rig.bar->errorBanner()->isVisible());
    }

    void singleChannelHasNoMenu()
    {
        Rig rig({ QStringLiteral("EMAIL") });
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window, TestWait::timeoutMs));
        QVERIFY(!rig.bar->replyChannelButton()->isVisible());
    }

    void recordingStripReplacesTheEditor()
    {
        Rig rig({ QStringLiteral("WHATSAPP") }, true);
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window, TestWait::timeoutMs));
        rig.pane.setComposer(QStringLiteral("   "));
        rig.pane.setSendError(QStringLiteral("Account wa1 is not connected"));
        rig.bar->voiceNoteButton()->click();
        rig.permission.answer(true);
        QVERIFY(rig.bar->recordingStrip()->isVisible());
        QVERIFY(!rig.bar->editor()->isVisible());
        QVERIFY(!rig.bar->errorBanner()->isVisible());
        QCOMPARE(rig.bar->recordingLabel()->text(), QStringLiteral("Recording  0:00"));
        rig.log.made.last()->setCurrentTime(65.4);
        rig.scheduler.advance(VoiceRecorder::sampleIntervalMs);
        QCOMPARE(rig.bar->recordingLabel()->text(), QStringLiteral("Recording  1:05"));

        const QString file = *rig.pane.voice().url();
        rig.bar->discardButton()->click();
        QVERIFY(!QFile::exists(file));
        QVERIFY(rig.bar->editor()->isVisible());
        QVERIFY(rig.bar->errorBanner()->isVisible());
        QCOMPARE(rig.pane.composer(), QStringLiteral("   "));

        rig.bar->voiceNoteButton()->click();
        rig.permission.answer(true);
        const QString sent = *rig.pane.voice().url();
        rig.bar->sendVoiceButton()->click();
        QVERIFY(rig.bar->editor()->isVisible());
        QTRY_COMPARE(rig.f.commands(QStringLiteral("sendAudio")).size(), 1);
        QCOMPARE(rig.f.commands(QStringLiteral("sendAudio")).constFirst().value(QStringLiteral("path")).toString(),
                 sent);
    }
};

PAVONET_TEST_CLASS(TestComposerBar)
} // namespace TestComposerBarFile
#include "TestComposerBar.moc"
