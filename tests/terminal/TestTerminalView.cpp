#include "terminal/TerminalView.h"

#include "TestRegistry.h"
#include "doubles/ScopedEnvironment.h"
#include "doubles/Processes.h"
#include "terminal/JexTermFactory.h"
#include "terminal/JexTermView.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/JexTerminalSessionView.h"
#include "terminal/LocalProcessTerminal.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

QString screenOf(TerminalView* view)
{
    return view->terminal()->emulator().screenText();
}

// The first line of the scroll-back and screen that holds `text`; -1 when none does.
int lineWith(TerminalView* view, const QString& text)
{
    const TerminalEmulator& emulator = view->terminal()->emulator();
    for (int line = 0; line < emulator.lineCount(); ++line) {
        if (emulator.lineText(line).contains(text))
            return line;
    }
    return -1;
}

// The first line whose whole text is `text`: output, not the echo of the command that printed it.
int outputLine(TerminalView* view, const QString& text)
{
    const TerminalEmulator& emulator = view->terminal()->emulator();
    for (int line = 0; line < emulator.lineCount(); ++line) {
        if (emulator.lineText(line) == text)
            return line;
    }
    return -1;
}

QPoint cellCentre(TerminalView* view, int line, int col)
{
    const QSizeF cell = view->cellSize();
    return QPointF((col + 0.5) * cell.width(), (line - view->topLine() + 0.5) * cell.height()).toPoint();
}

void type(TerminalView* view, const QString& text)
{
    QTest::keyClicks(view, text);
    QTest::keyClick(view, Qt::Key_Return);
}
} // namespace

class TestTerminalView final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        m_environment.set(JexTermFactory::shellVariable, "/bin/bash");
    }

    void typedCommandShowsItsOutputOnScreen()
    {
        JexTermHandle handle;
        JexTermView widget(&handle, std::nullopt, std::nullopt);
        widget.resize(700, 400);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        TerminalView* view = widget.terminalView();
        QCOMPARE(handle.term.data(), view->terminal());
        QTRY_VERIFY(view->terminal()->emulator().cols() > 40);
        type(view, u"echo hel\"\"lo-$((6*7))"_s);
        QTRY_VERIFY(screenOf(view).contains(u"hello-42"_s));

        // The row that holds it is drawn: it has pixels that are not the background.
        QSignalSpy painted(view, &TerminalView::framePainted);
        const QImage image = view->viewport()->grab().toImage();
        const int line = lineWith(view, u"hello-42"_s);
        const QSizeF cell = view->cellSize();
        const QColor background = QColor::fromRgb(view->terminal()->emulator().defaultBackground());
        int inked = 0;
        const int top = int((line - view->topLine()) * cell.height());
        for (int y = top; y < top + int(cell.height()); ++y) {
            for (int x = 0; x < int(8 * cell.width()); ++x) {
                if (image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio()) != background)
                    ++inked;
            }
        }
        QVERIFY2(inked > 20, qPrintable(QString::number(inked)));
    }

    // The child was told a width when it started: lines that go into the scroll-back do not take columns from it.
    void scrollbackKeepsTheTerminalsWidth()
    {
        TerminalView view(std::make_unique<LocalProcessTerminal>());
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int cols = view.terminal()->emulator().cols();
        const int width = view.viewport()->width();
        PtyProcess::Launch launch;
        launch.program = u"/usr/bin/seq"_s;
        launch.arguments = { u"1"_s, u"200"_s };
        launch.environment = { u"PATH=/usr/bin:/bin"_s };
        QVERIFY(view.terminal()->startProcess(launch).ok());
        QTRY_VERIFY(view.verticalScrollBar()->maximum() > 150);
        QTRY_COMPARE(view.topLine(), view.verticalScrollBar()->maximum());
        QCOMPARE(view.viewport()->width(), width);
        QCOMPARE(view.terminal()->emulator().cols(), cols);
    }

    void floodingTerminalLeavesTimersRunning()
    {
        TerminalView view(std::make_unique<LocalProcessTerminal>());
        view.resize(600, 300);
        view.show();
        int slices = 0;
        connect(view.terminal(), &LocalProcessTerminal::screenChanged, &view, [&slices] { ++slices; });
        // A tick counts when output arrived since the tick before: the timer fired in the middle of the flood.
        int ticksDuringFlood = 0;
        int framesDuringFlood = 0;
        int slicesAtTick = 0;
        QTimer timer;
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, &view, [&] {
            if (slices > slicesAtTick)
                ++ticksDuringFlood;
            slicesAtTick = slices;
        });
        connect(&view, &TerminalView::framePainted, &view, [&] { framesDuringFlood += slices > 0 ? 1 : 0; });
        PtyProcess::Launch launch;
        launch.program = u"/usr/bin/yes"_s;
        launch.arguments = { u"\x1b[1;31mflood\x1b[0m of output that never ends"_s };
        launch.environment = { u"PATH=/usr/bin:/bin"_s, u"LANG=C.UTF-8"_s };
        QVERIFY(view.terminal()->startProcess(launch).ok());
        timer.start();
        QTRY_VERIFY(ticksDuringFlood >= 10 && framesDuringFlood >= 3);
        QVERIFY(view.terminal()->isRunning());
    }

    void destroyedWidgetLeavesNoShell()
    {
        JexTermHandle handle;
        auto* widget = new JexTermView(&handle, std::nullopt, u"echo up-$((1+1))"_s);
        widget->show();
        QTRY_VERIFY(screenOf(widget->terminalView()).contains(u"up-2"_s));
        const qint64 pid = handle.term->pid();
        delete widget;
        QVERIFY(!handle.term);
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 15000);
    }

    void selectCopyAndPaste()
    {
        JexTermHandle handle;
        JexTermView widget(&handle, std::nullopt, std::nullopt);
        widget.resize(700, 400);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        TerminalView* view = widget.terminalView();
        type(view, u"printf '%s\\n' 'alpha beta gamma'"_s);
        QTRY_VERIFY(outputLine(view, u"alpha beta gamma"_s) >= 0);
        const int line = outputLine(view, u"alpha beta gamma"_s);
        const TerminalEmulator& emulator = view->terminal()->emulator();

        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellCentre(view, line, 7));
        QCOMPARE(emulator.selectedText(), u"beta"_s);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"beta"_s);

        // A third click within the double-click time selects the whole line.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cellCentre(view, line, 7));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cellCentre(view, line, 7));
        QCOMPARE(emulator.selectedText(), u"alpha beta gamma"_s);

        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cellCentre(view, line, 0));
        QTest::mouseMove(view->viewport(), cellCentre(view, line, 4));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cellCentre(view, line, 4));
        QCOMPARE(emulator.selectedText(), u"alpha"_s);

        // The shell asked for bracketed paste: the pasted line waits for Enter.
        QGuiApplication::clipboard()->setText(u"echo pasted-$((2+2))"_s);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(screenOf(view).contains(u"echo pasted-$((2+2))"_s));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(screenOf(view).contains(u"pasted-4"_s));
    }

    void shellKeepsCtrlKeysAndTheApplicationCtrlShift()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        JexTermHandle handle;
        auto* widget = new JexTermView(&handle, std::nullopt, std::nullopt, &window);
        layout->addWidget(widget);
        auto* appShortcut = new QShortcut(QKeySequence(u"Ctrl+K"_s), &window);
        auto* newShell = new QShortcut(QKeySequence(u"Ctrl+Shift+N"_s), &window);
        QSignalSpy app(appShortcut, &QShortcut::activated);
        QSignalSpy shell(newShell, &QShortcut::activated);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TerminalView* view = widget->terminalView();
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        // Readline's Ctrl+K kills to the end of the line: what was typed after the cursor never runs.
        QTest::keyClicks(view, u"echo kept-1"_s);
        QTest::keyClicks(view, u"23 dropped"_s);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(outputLine(view, u"kept-1"_s) >= 0);
        QCOMPARE(app.count(), 0);
        QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shell.count(), 1);
    }

    void wheelReadsTheScrollbackAndTypingReturns()
    {
        JexTermHandle handle;
        JexTermView widget(&handle, std::nullopt, std::nullopt);
        widget.resize(600, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        TerminalView* view = widget.terminalView();
        type(view, u"seq 1 300"_s);
        QTRY_VERIFY(view->terminal()->emulator().scrollbackCount() > 250);
        // The bar follows the emulator at the next coalesced repaint, not at once.
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 250);
        QTRY_COMPARE(view->topLine(), view->verticalScrollBar()->maximum());
        QVERIFY(view->followsOutput());
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120 * 5),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        QCOMPARE(view->topLine(), view->verticalScrollBar()->maximum() - 15);
        QVERIFY(!view->followsOutput());
        QTest::keyClick(view, Qt::Key_A);
        QCOMPARE(view->topLine(), view->verticalScrollBar()->maximum());
    }

    void switchingSessionsKeepsEachShell()
    {
        JexTerminalSession first(u"a"_s, std::nullopt, u"local"_s, QString(), u"echo first-$((1+1))"_s);
        JexTerminalSession second(u"b"_s, std::nullopt, u"local"_s, QString(), u"echo second-$((2+2))"_s);
        JexTerminalSessionView container(&first);
        container.resize(700, 400);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        const qint64 firstPid = first.view()->pid();
        QTRY_VERIFY(screenOf(container.terminalView()).contains(u"first-2"_s));
        container.setSession(&second);
        QCOMPARE(container.terminalView()->terminal(), second.view());
        QTRY_VERIFY(screenOf(container.terminalView()).contains(u"second-4"_s));
        container.setSession(&first);
        QCOMPARE(container.terminalView()->terminal()->pid(), firstPid);
        QVERIFY(first.view()->isRunning());
        QVERIFY(screenOf(container.terminalView()).contains(u"first-2"_s));
    }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestTerminalView)
#include "TestTerminalView.moc"
