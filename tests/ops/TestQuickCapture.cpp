#include "TestRegistry.h"

#include "doubles/FakeGlobalHotKeys.h"
#include "doubles/TempDatabase.h"
#include "ui/DesignKitStyle.h"
#include "work/ops/QuickCapture.h"
#include "work/ops/QuickCapturePanel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace TestQuickCaptureFile {
namespace {
using namespace Qt::StringLiterals;

// How far apart two colours are, channel by channel.
int colourDistance(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}
} // namespace

class TestQuickCapture final : public QObject
{
    Q_OBJECT

private slots:
    void theHotKeyIsTakenOnceAndARefusedOneIsTriedAgain()
    {
        FakeGlobalHotKeys keys;
        QuickCapture capture(keys);
        keys.refuse = true;
        capture.attach(nullptr);
        QVERIFY(!capture.hotKeyRegistered());
        keys.refuse = false;
        TempDatabase t;
        capture.attach(&t.db());
        QVERIFY(capture.hotKeyRegistered());
        QCOMPARE(keys.chord(QuickCapture::hotKeyId),
                 std::pair(int(Qt::Key_N), Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)));
        capture.attach(&t.db());
        QCOMPARE(keys.registrations, 2);

        // One press after a retried registration toggles once.
        QSignalSpy open(&capture, &QuickCapture::openChanged);
        keys.press(QuickCapture::hotKeyId);
        QVERIFY(!capture.isOpen());
        QTRY_VERIFY(capture.isOpen());
        QCOMPARE(open.count(), 1);
        keys.press(QuickCapture::hotKeyId);
        QTRY_VERIFY(!capture.isOpen());
    }

    void otherFeaturesKeysAreLeftAlone()
    {
        FakeGlobalHotKeys keys;
        QuickCapture capture(keys);
        capture.attach(nullptr);
        keys.press(2);
        keys.press(7);
        QCoreApplication::processEvents();
        QVERIFY(!capture.isOpen());
    }

    void returnStoresOneOpenOpsItemAndCloses()
    {
        FakeGlobalHotKeys keys;
        QuickCapture capture(keys);
        TempDatabase t;
        capture.attach(&t.db());
        capture.toggle();
        QVERIFY(capture.save(u"  Call the  bank \n"_s, u"note"_s).ok());
        QVERIFY(!capture.isOpen());
        QCOMPARE(t.engineScalar(
                     u"SELECT module || '|' || (context_id IS NULL) || '|' || kind || '|' || title || '|' || status || "
                     "'|' || priority || '|' || owner || '|' || source || '|' || quote(summary) || '|' || "
                     "quote(due_at) || '|' || metadata_json || '|' || (session_id IS NULL) || '|' || "
                     "(created_at = updated_at) FROM work_item;"_s),
                 u"ops|1|note|Call the  bank|open|normal|Remy|quick-capture|''|''|{}|1|1"_s);
        capture.toggle();
        QVERIFY(capture.save(u"Second"_s, u"task"_s).ok());
        QCOMPARE(t.engineScalar(u"SELECT count(DISTINCT id) FROM work_item WHERE id LIKE 'item:swift:%';"_s), u"2"_s);
    }

    // A saved capture says so after the panel has gone; a blank one closes without a word.
    void aSavedCaptureSaysCaptured()
    {
        FakeGlobalHotKeys keys;
        QuickCapture capture(keys);
        TempDatabase t;
        capture.attach(&t.db());
        QuickCapturePanel panel(capture);
        capture.toggle();
        QVERIFY(panel.isVisible());
        QTest::keyClick(panel.field(), Qt::Key_Return);
        QVERIFY(!capture.isOpen());
        QVERIFY(!panel.capturedSign() || !panel.capturedSign()->isVisible());
        capture.toggle();
        QTest::keyClicks(panel.field(), u"Call the bank"_s);
        QTest::keyClick(panel.field(), Qt::Key_Return);
        QVERIFY(!capture.isOpen());
        QVERIFY(panel.capturedSign() && panel.capturedSign()->isVisible());
        QCOMPARE(panel.capturedSign()->text(), u"Captured"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.capturedSign()->isVisible(), TestWait::timeoutMs);
    }

    void blankTextClosesWithoutWriting()
    {
        FakeGlobalHotKeys keys;
        QuickCapture capture(keys);
        TempDatabase t;
        capture.attach(&t.db());
        capture.toggle();
        QVERIFY(capture.save(u" \n\t "_s, u"task"_s).ok());
        QVERIFY(!capture.isOpen());
        QCOMPARE(t.engineScalar(u"SELECT count(*) FROM work_item;"_s), u"0"_s);
    }

    void textThatCannotBeStoredKeepsThePanelOpen()
    {
        FakeGlobalHotKeys keys;
        QuickCapture capture(keys);
        capture.toggle();
        QVERIFY(!capture.save(u"Before start-up"_s, u"task"_s).ok());
        QVERIFY(capture.isOpen());

        TempDatabase t;
        t.engineExec(u"DROP TABLE work_item;"_s);
        capture.attach(&t.db());
        const Result<void> saved = capture.save(u"Lost?"_s, u"task"_s);
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error().contains(u"work_item"_s), qPrintable(saved.error()));
        QVERIFY(capture.isOpen());

        // Another program holds the write lock: the window waits only briefly, and the text stays to be saved again.
        TempDatabase locked;
        locked.db().setBusyTimeout(100);
        capture.attach(&locked.db());
        QVERIFY(locked.engineExec(u"BEGIN IMMEDIATE;"_s));
        QCOMPARE(capture.save(u"Call Kim"_s, u"task"_s).error(),
                 u"Saving the capture failed: the database is busy (another program is writing)"_s);
        QVERIFY(locked.engineExec(u"COMMIT;"_s));
        QVERIFY(capture.isOpen());
        QVERIFY(capture.save(u"Call Kim"_s, u"task"_s).ok());
        QCOMPARE(locked.engineScalar(u"SELECT title FROM work_item;"_s), u"Call Kim"_s);
        capture.toggle();

        // The database file deleted under the running application: the capture would be lost, so it is not saved.
        TempDatabase deleted;
        capture.attach(&deleted.db());
        for (const QString& suffix : { QString(), u"-wal"_s, u"-shm"_s })
            QFile::remove(deleted.path() + suffix);
        QTRY_VERIFY(deleted.db().fileGone());
        const Result<void> lost = capture.save(u"Call the bank"_s, u"task"_s);
        QVERIFY(!lost.ok());
        QVERIFY2(lost.error().contains(u"was deleted while Pavonet was running"_s), qPrintable(lost.error()));
        QVERIFY(capture.isOpen());
    }

    // Another program touches the database file just before Return: the capture cannot be saved while the file is
    // checked, and the panel stays with the text and kind as chosen and says why; Return once the check is done saves
    // it.
    void aCaptureStaysWhileTheFileIsChecked()
    {
        FakeGlobalHotKeys keys;
        QuickCapture capture(keys);
        TempDatabase t;
        capture.attach(&t.db());
        QuickCapturePanel panel(capture);
        capture.toggle();
        QTest::mouseClick(panel.kindButton(u"note"_s), Qt::LeftButton);
        QTest::keyClicks(panel.field(), u"Call the bank"_s);

        QVERIFY(t.touchFile());
        QTest::keyClick(panel.field(), Qt::Key_Return);
        QVERIFY(capture.isOpen() && panel.isVisible());
        QCOMPARE(panel.field()->text(), u"Call the bank"_s);
        QCOMPARE(panel.kind(), u"note"_s);
        QCOMPARE(panel.errorText(), u"Saving the capture failed: "_s + TempDatabase::checkingReason);
        QCOMPARE(t.engineScalar(u"SELECT count(*) FROM work_item;"_s), u"0"_s);

        QTRY_VERIFY(t.fileChecked());
        QTest::keyClick(panel.field(), Qt::Key_Return);
        QVERIFY(!capture.isOpen());
        QCOMPARE(t.engineScalar(u"SELECT kind || '|' || title FROM work_item;"_s), u"note|Call the bank"_s);
    }

    // A long paste is captured whole, not cut at the field's default 32,767 characters.
    void aLongCaptureIsKeptWhole()
    {
        FakeGlobalHotKeys keys;
        QuickCapture capture(keys);
        QuickCapturePanel panel(capture);
        const QString pasted = u"x"_s.repeated(40000);
        panel.field()->insert(pasted);
        QCOMPARE(panel.field()->text(), pasted);
    }

    // The Task / Note switch is the kit's segmented control: the chosen kind stands out from the other.
    void theChosenKindStandsOutOfTheSwitch()
    {
        const QString before = QApplication::style()->name();
        QApplication::setStyle(new DesignKitStyle);
        FakeGlobalHotKeys keys;
        QuickCapture capture(keys);
        QuickCapturePanel panel(capture);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel, TestWait::timeoutMs));
        QPushButton* task = nullptr;
        QPushButton* note = nullptr;
        for (QPushButton* button : panel.findChildren<QPushButton*>())
            (button->text() == u"Task"_s ? task : note) = button;
        QVERIFY(task && note);
        const auto fill = [&panel](QWidget* segment) {
            return panel.grab().toImage().pixelColor(segment->mapTo(&panel, QPoint(6, segment->height() / 2)));
        };
        QVERIFY2(colourDistance(fill(task), fill(note)) > 30,
                 qPrintable(fill(task).name() + u" "_s + fill(note).name()));
        note->click();
        QVERIFY(note->isChecked() && !task->isChecked());
        QVERIFY(colourDistance(fill(task), fill(note)) > 30);
        QApplication::setStyle(before);
    }

    // Another window taking the keyboard closes the panel, on the next turn of the loop rather than inside the
    // toolkit's focus change; the text typed so far comes back at the next opening, and only Escape drops it.
    void anotherWindowClosesThePanelAndItsTextComesBack()
    {
        FakeGlobalHotKeys keys;
        QuickCapture capture(keys);
        TempDatabase t;
        capture.attach(&t.db());
        QuickCapturePanel panel(capture);
        QWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main, TestWait::timeoutMs));

        for (int round = 0; round < 3; ++round) {
            capture.toggle();
            QTRY_VERIFY(panel.isActiveWindow());
            QTRY_VERIFY(panel.field()->hasFocus());
            if (round == 0) {
                QTest::keyClicks(panel.field(), u"call the bank"_s);
                panel.setKind(u"note"_s);
            }
            main.activateWindow();
            QTRY_VERIFY(!capture.isOpen());
            QVERIFY(!panel.isVisible());
            QCOMPARE(panel.field()->text(), u"call the bank"_s);
            QCOMPARE(panel.kind(), u"note"_s);
        }

        capture.toggle();
        QTRY_VERIFY(panel.field()->hasFocus());
        QCOMPARE(panel.field()->text(), u"call the bank"_s);
        QTest::keyClick(panel.field(), Qt::Key_Escape);
        QVERIFY(!capture.isOpen());
        capture.toggle();
        QCOMPARE(panel.field()->text(), QString());
        QCOMPARE(panel.kind(), u"task"_s);
        QCOMPARE(t.engineScalar(u"SELECT count(*) FROM work_item;"_s), u"0"_s);
    }

    void panelSitsCentredWithItsLowerEdgeAtSixtyTwoPercent()
    {
        // 1000 px high: the lower edge 620 px above the bottom, at y 380 from the top.
        QCOMPARE(QuickCapture::panelOrigin(QRect(0, 0, 1280, 1000), QSize(460, 120)), QPoint(410, 260));
        QCOMPARE(QuickCapture::panelOrigin(QRect(100, 30, 1000, 500), QSize(460, 120)), QPoint(370, 100));
    }
};

} // namespace TestQuickCaptureFile

using TestQuickCaptureFile::TestQuickCapture;
PAVONET_TEST_CLASS(TestQuickCapture)
#include "TestQuickCapture.moc"
