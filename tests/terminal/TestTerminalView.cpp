#include "terminal/TerminalView.h"

#include "TestRegistry.h"
#include "doubles/HeldKey.h"
#include "doubles/Processes.h"
#include "doubles/ScopedEnvironment.h"
#include "doubles/UserPointer.h"
#include "terminal/JexTermFactory.h"
#include "terminal/JexTermView.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/JexTerminalSessionView.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalFindBar.h"
#include "ui/Contrast.h"
#include "ui/QorvTheme.h"
#include "ui/SinglePress.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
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

// Starts `script` under /bin/sh in the view's terminal.
void run(TerminalView* view, const QString& script)
{
    PtyProcess::Launch launch;
    launch.program = u"/bin/sh"_s;
    launch.arguments = { u"-c"_s, script };
    launch.environment = { u"PATH=/usr/bin:/bin"_s, u"LANG=C.UTF-8"_s, u"TERM=xterm-256color"_s };
    QVERIFY(view->terminal()->startProcess(launch).ok());
}

QMenu* openContextMenu(TerminalView* view)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), view->viewport()->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(view->viewport(), &event);
    // Menus closed before are deleted later.
    QMenu* open = nullptr;
    for (QMenu* menu : view->findChildren<QMenu*>()) {
        if (menu->isVisible())
            open = menu;
    }
    return open;
}

QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Pixels of `colour` along a line of the image, between two points on one row or one column.
int inkedAlong(const QImage& image, QPoint from, QPoint to, QColor background)
{
    int inked = 0;
    const qreal ratio = image.devicePixelRatio();
    const int steps = qMax(qAbs(to.x() - from.x()), qAbs(to.y() - from.y()));
    for (int i = 0; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / qMax(1, steps);
        if (image.pixelColor(int(at.x() * ratio), int(at.y() * ratio)) != background)
            ++inked;
    }
    return inked;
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
        QVERIFY(QTest::qWaitForWindowExposed(&widget, TestWait::timeoutMs));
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
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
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
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), TestWait::timeoutMs);
    }

    void selectCopyAndPaste()
    {
        JexTermHandle handle;
        JexTermView widget(&handle, std::nullopt, std::nullopt);
        widget.resize(700, 400);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget, TestWait::timeoutMs));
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
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::timeoutMs));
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
        QVERIFY(QTest::qWaitForWindowExposed(&widget, TestWait::timeoutMs));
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
        QVERIFY(QTest::qWaitForWindowExposed(&container, TestWait::timeoutMs));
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

    // A terminal the keyboard reached shows a ring round its pane, in the margin around the text, as a field does; one
    // reached by a click shows its caret only.
    void aTerminalReachedFromTheKeyboardShowsARing()
    {
        JexTerminalSession session(u"a"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        layout->addWidget(before);
        auto* pane = new JexTerminalSessionView(&session, &window);
        layout->addWidget(pane);
        window.resize(700, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::timeoutMs));
        // The shown terminal took the keyboard; the field before it takes it back.
        before->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(before->hasFocus());
        const QColor frame = pane->grab().toImage().pixelColor(1, pane->height() / 2);
        const auto ringShown = [pane, &frame] {
            const QImage shot = pane->grab().toImage();
            double most = 1;
            for (int x = 0; x < 3; ++x)
                most = std::max(most, Contrast::ratio(shot.pixelColor(x, shot.height() / 2), frame));
            return most > 3;
        };

        pane->terminalView()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(pane->terminalView()->hasFocus());
        QVERIFY(!ringShown());
        before->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(before->hasFocus());
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(pane->terminalView()->hasFocus());
        QVERIFY(ringShown());
        QTest::keyClick(pane->terminalView(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(before->hasFocus());
        QVERIFY(!ringShown());
    }

    // A terminal takes the keyboard when it is shown, created or selected: a button that had it keeps nothing, so
    // typing goes to the shell without a click.
    void shownCreatedOrSelectedTerminalTakesTheKeyboard()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton(u"+ New Shell"_s, &window);
        layout->addWidget(button);
        auto* pages = new QStackedWidget(&window);
        layout->addWidget(pages);
        pages->addWidget(new QWidget(pages));
        JexTermHandle handle;
        auto* plain = new JexTermView(&handle, std::nullopt, std::nullopt, pages);
        pages->addWidget(plain);
        JexTerminalSession first(u"a"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        JexTerminalSession second(u"b"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        auto* sessions = new JexTerminalSessionView(&first, pages);
        pages->addWidget(sessions);
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::timeoutMs));
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());

        // Shown later (the hub's terminal page): typed text reaches the shell.
        pages->setCurrentWidget(plain);
        QTRY_VERIFY(plain->terminalView()->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), u"echo typed-$((3*3))"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(outputLine(plain->terminalView(), u"typed-9"_s) >= 0);

        // Shown with its session, and again when another session is selected.
        button->setFocus();
        pages->setCurrentWidget(sessions);
        QTRY_VERIFY(sessions->terminalView()->hasFocus());
        button->setFocus();
        sessions->setSession(&second);
        QTRY_VERIFY(sessions->terminalView()->hasFocus());
        QCOMPARE(sessions->terminalView()->terminal(), second.view());
        QVERIFY(!button->hasFocus());
    }

    // `clear` sends CSI 3 J: scrolling up afterwards shows no old line, and a taller window brings none back.
    void clearEmptiesTheScrollback()
    {
        JexTermHandle handle;
        JexTermView widget(&handle, std::nullopt, std::nullopt);
        widget.resize(600, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget, TestWait::timeoutMs));
        TerminalView* view = widget.terminalView();
        type(view, u"seq 1 300; clear; echo cleared-$((2*50))"_s);
        QTRY_VERIFY(outputLine(view, u"cleared-100"_s) >= 0);
        QCOMPARE(view->terminal()->emulator().scrollbackCount(), 0);
        QCOMPARE(lineWith(view, u"300"_s), -1);
        QTRY_COMPARE(view->verticalScrollBar()->maximum(), 0);
        widget.resize(600, 600);
        QTRY_VERIFY(view->terminal()->emulator().rows() > 20);
        QCOMPARE(lineWith(view, u"300"_s), -1);

        // Ctrl+Shift+L clears it too.
        type(view, u"seq 1 200"_s);
        QTRY_VERIFY(view->terminal()->emulator().scrollbackCount() > 150);
        QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view->terminal()->emulator().scrollbackCount(), 0);
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    }

    // Touchpads send many small steps, in parts of a notch or in pixels: they add up to whole lines.
    void smallWheelStepsAddUp_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("pixels");
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("lines");
        QTest::addRow("twelve quarter notches") << QPoint(0, 30) << false << 12 << 9;
        QTest::addRow("five tenths of a notch") << QPoint(0, 12) << false << 5 << 1;
        QTest::addRow("half lines of pixels") << QPoint(0, 0) << true << 8 << 4;
        QTest::addRow("a mouse notch") << QPoint(0, 120) << false << 1 << 3;
    }

    void smallWheelStepsAddUp()
    {
        QFETCH(QPoint, angle);
        QFETCH(bool, pixels);
        QFETCH(int, events);
        QFETCH(int, lines);
        TerminalView view(std::make_unique<LocalProcessTerminal>());
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        run(&view, u"seq 1 200; sleep 30"_s);
        QTRY_VERIFY(view.verticalScrollBar()->maximum() > 150);
        QTRY_COMPARE(view.topLine(), view.verticalScrollBar()->maximum());
        const int bottom = view.topLine();
        const QPoint pixel = pixels ? QPoint(0, qRound(view.cellSize().height() / 2)) : QPoint();
        for (int i = 0; i < events; ++i) {
            QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), pixel, angle, Qt::NoButton,
                              Qt::NoModifier, Qt::ScrollUpdate, false);
            QCoreApplication::sendEvent(view.viewport(), &wheel);
        }
        QCOMPARE(bottom - view.topLine(), lines);
    }

    // The context menu's actions, and a paste of several lines that the program receives bracketed once it asked.
    void contextMenuCopiesPastesSelectsFindsAndClears()
    {
        TerminalView view(std::make_unique<LocalProcessTerminal>());
        view.resize(700, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        // cat -v shows every byte it gets: ESC as ^[, a carriage return as ^M.
        run(&view, u"seq 1 40; stty raw -echo; echo ready; exec cat -v"_s);
        QTRY_VERIFY(outputLine(&view, u"ready"_s) >= 0);
        QTRY_VERIFY(view.terminal()->emulator().scrollbackCount() > 10);

        QMenu* menu = openContextMenu(&view);
        QVERIFY(menu);
        QStringList texts;
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator())
                texts << item->text();
        }
        QCOMPARE(texts,
                 (QStringList { u"Copy"_s, u"Paste"_s, u"Select All"_s, u"Find\u2026"_s, u"Clear Scroll-back"_s,
                                u"Focus Next Control"_s, u"Focus Previous Control"_s }));
        QCOMPARE(action(menu, u"Focus Next Control"_s)->shortcut(), QKeySequence(u"Ctrl+Tab"_s));
        QVERIFY(!action(menu, u"Copy"_s)->isEnabled());
        action(menu, u"Select All"_s)->trigger();
        menu->close();
        const QString all = view.terminal()->emulator().selectedText();
        QVERIFY(all.startsWith(u"1\n2\n3\n"_s));
        QVERIFY(all.contains(u"ready"_s));

        menu = openContextMenu(&view);
        QVERIFY(menu && action(menu, u"Copy"_s)->isEnabled());
        action(menu, u"Copy"_s)->trigger();
        menu->close();
        QCOMPARE(QGuiApplication::clipboard()->text(), all);

        QGuiApplication::clipboard()->setText(u"one\ntwo"_s);
        view.terminal()->emulator().clearSelection();
        menu = openContextMenu(&view);
        action(menu, u"Paste"_s)->trigger();
        menu->close();
        QTRY_VERIFY(screenOf(&view).contains(u"one^Mtwo"_s));
        QVERIFY(!screenOf(&view).contains(u"^[[200~"_s));
        // The program asks for bracketed paste (here its output does, as a program's own would).
        view.terminal()->emulator().feed("\x1b[?2004h");
        QGuiApplication::clipboard()->setText(u"three\nfour"_s);
        QTest::keyClick(&view, Qt::Key_Insert, Qt::ShiftModifier);
        QTRY_VERIFY(screenOf(&view).contains(u"^[[200~three^Mfour^[[201~"_s));
        // A middle click pastes the primary selection (the clipboard where there is none).
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(u"five"_s, clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard);
        QTest::mouseClick(view.viewport(), Qt::MiddleButton, {}, QPoint(30, 30));
        QTRY_VERIFY(screenOf(&view).contains(u"^[[201~^[[200~five^[[201~"_s));

        menu = openContextMenu(&view);
        action(menu, u"Find\u2026"_s)->trigger();
        menu->close();
        auto* findBar = view.findChild<TerminalFindBar*>();
        QVERIFY(findBar && findBar->isVisible());
        QTest::keyClick(findBar, Qt::Key_Escape);
        QVERIFY(!findBar->isVisible());

        menu = openContextMenu(&view);
        QVERIFY(action(menu, u"Clear Scroll-back"_s)->isEnabled());
        action(menu, u"Clear Scroll-back"_s)->trigger();
        menu->close();
        QCOMPARE(view.terminal()->emulator().scrollbackCount(), 0);
    }

    // Stepping through matches counts every press: each repeat of a held Return in the field and each click of a double
    // click on Newer goes one match on. Tab walks the bar rather than reaching the shell.
    void findStepsOnEveryPressAndTabWalksTheBar()
    {
        SinglePress::install();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new TerminalView(std::make_unique<LocalProcessTerminal>(), &window);
        layout->addWidget(view);
        window.resize(700, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::timeoutMs));
        run(view, u"for i in $(seq 1 20); do echo hit-$i; done; exec cat"_s);
        QTRY_VERIFY(outputLine(view, u"hit-20"_s) >= 0);
        const auto matched = [view] {
            const TerminalEmulator& emulator = view->terminal()->emulator();
            return emulator.selection() ? emulator.lineText(emulator.selection()->start.line) : QString();
        };
        view->openFindBar();
        auto* bar = view->findChild<TerminalFindBar*>();
        auto* field = bar->findChild<QLineEdit*>();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, u"hit-"_s);
        QCOMPARE(matched(), u"hit-20"_s);

        HeldKey::hold(Qt::Key_Return, 3);
        QCOMPARE(matched(), u"hit-16"_s);
        QToolButton* newer = nullptr;
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            if (button->toolTip().startsWith(u"Newer"_s))
                newer = button;
        }
        UserPointer::over(newer).doubleClick();
        QCOMPARE(matched(), u"hit-18"_s);

        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->toolTip(), u"Older match (Enter)"_s);
        QVERIFY(bar->isVisible());
    }

    // A child that ends leaves a line with its status, and Enter starts it again under the old output.
    void endedChildSaysSoAndRestartsOnEnter()
    {
        TerminalView view(std::make_unique<LocalProcessTerminal>());
        view.resize(700, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        run(&view, u"echo ran; exit 3"_s);
        QTRY_VERIFY(view.terminal()->hasExited());
        QVERIFY(!view.terminal()->isRunning());
        QVERIFY2(screenOf(&view).contains(u"ran\n[Process exited with status 3. Press Enter to restart.]"_s),
                 qPrintable(screenOf(&view)));
        // Other keys go nowhere; Enter restarts.
        QTest::keyClick(&view, Qt::Key_A);
        QVERIFY(view.terminal()->hasExited());
        QTest::keyClick(&view, Qt::Key_Return);
        QVERIFY(view.terminal()->isRunning() || view.terminal()->hasExited());
        QTRY_COMPARE(screenOf(&view).count(u"exited with status 3"_s), 2);
        QCOMPARE(screenOf(&view).count(u"ran"_s), 2);

        // One ended by a signal says which.
        TerminalView killed(std::make_unique<LocalProcessTerminal>());
        killed.resize(700, 300);
        killed.show();
        run(&killed, u"kill -TERM $$"_s);
        QTRY_VERIFY(
            screenOf(&killed).contains(u"[Process ended by signal 15 (Terminated). Press Enter to restart.]"_s));
        // One the owner terminated says nothing.
        auto* closed = new TerminalView(std::make_unique<LocalProcessTerminal>());
        run(closed, u"sleep 30"_s);
        closed->terminal()->terminate();
        QTest::qWait(200);
        QVERIFY(!closed->terminal()->hasExited());
        delete closed;
    }

    // Frames and bars of box-drawing and block characters are unbroken from one cell and one row to the next.
    void boxDrawingJoinsAcrossCellsAndRows()
    {
        TerminalView view(std::make_unique<LocalProcessTerminal>());
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        view.terminal()->emulator().feed("\u250c\u2500\u2500\u252c\u2510 \u2554\u2550\u2557 \u2588\r\n"
                                         "\u2502  \u2502\u2502 \u2551 \u2551 \u2588\r\n"
                                         "\u251c\u2500\u2500\u253c\u2524 \u255a\u2550\u255d \u2588\r\n"
                                         "\u2570\u2500\u2500\u2534\u256f");
        const QImage image = view.viewport()->grab().toImage();
        const QColor background = QColor::fromRgb(view.terminal()->emulator().defaultBackground());
        const QSizeF cell = view.cellSize();
        const auto centre = [&](int row, int col) {
            return QPoint(int(std::floor(col * cell.width()))
                              + int(std::floor((col + 1) * cell.width()) - std::floor(col * cell.width())) / 2,
                          row * int(cell.height()) + int(cell.height()) / 2);
        };
        // The left side, down three rows; the top and the middle, across four cells.
        QCOMPARE(inkedAlong(image, centre(0, 0), centre(2, 0), background), centre(2, 0).y() - centre(0, 0).y() + 1);
        QCOMPARE(inkedAlong(image, centre(0, 0), centre(0, 4), background), centre(0, 4).x() - centre(0, 0).x() + 1);
        QCOMPARE(inkedAlong(image, centre(2, 0), centre(2, 4), background), centre(2, 4).x() - centre(2, 0).x() + 1);
        QCOMPARE(inkedAlong(image, centre(0, 3), centre(3, 3), background), centre(3, 3).y() - centre(0, 3).y() + 1);
        // The double frame's outer line runs on around its corner; the full blocks stack without a seam.
        const int doubleLeft = int(std::floor(6 * cell.width()));
        int outer = -1;
        for (int x = doubleLeft; x < centre(0, 6).x() + 2 && outer < 0; ++x) {
            if (image.pixelColor(int(x * image.devicePixelRatio()), int(centre(1, 6).y() * image.devicePixelRatio()))
                != background)
                outer = x;
        }
        QVERIFY(outer >= 0);
        QCOMPARE(
            inkedAlong(image, QPoint(outer, centre(0, 6).y() + 2), QPoint(outer, centre(2, 6).y() - 2), background),
            centre(2, 6).y() - centre(0, 6).y() - 3);
        QCOMPARE(inkedAlong(image, QPoint(centre(0, 10).x(), 0), QPoint(centre(2, 10).x(), 3 * int(cell.height()) - 1),
                            background),
                 3 * int(cell.height()));
    }

    // The hub's terminal has the same inner margin as a session's; colours follow the appearance the terminal is
    // shown in, and a session's dark frame holds a dark terminal in both appearances.
    void marginsAndColoursFollowWhereTheTerminalIsShown()
    {
        const Appearance before = QorvTheme::systemAppearance();
        QorvTheme::setSystemAppearance(Appearance::Light);
        JexTermHandle handle;
        JexTermView plain(&handle, std::nullopt, std::nullopt);
        JexTerminalSession session(u"a"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        JexTerminalSessionView framed(&session);
        plain.resize(600, 300);
        framed.resize(600, 300);
        plain.show();
        framed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain, TestWait::timeoutMs));
        QCOMPARE(plain.terminalView()->geometry().topLeft(), framed.terminalView()->geometry().topLeft());
        QCOMPARE(plain.width() - plain.terminalView()->geometry().right(),
                 framed.width() - framed.terminalView()->geometry().right());
        const auto background = [](TerminalView* view) { return view->terminal()->emulator().defaultBackground(); };
        QCOMPARE(background(plain.terminalView()), LocalProcessTerminal::backgroundFor(Appearance::Light));
        QCOMPARE(background(framed.terminalView()), LocalProcessTerminal::backgroundFor(Appearance::Dark));
        // The context menu's items are written in the colours of the panel it is drawn on, there and here.
        for (const auto& [view, appearance] : { std::pair { plain.terminalView(), Appearance::Light },
                                                std::pair { framed.terminalView(), Appearance::Dark } }) {
            QMenu* menu = openContextMenu(view);
            QVERIFY(menu);
            QCOMPARE(QorvTheme::appearanceOf(menu), appearance);
            for (const auto group : { QPalette::Active, QPalette::Disabled }) {
                QCOMPARE(menu->palette().color(group, QPalette::Text),
                         QorvTheme::paletteFor(appearance).color(group, QPalette::Text));
            }
            menu->close();
        }
        QorvTheme::setSystemAppearance(Appearance::Dark);
        QTRY_COMPARE(background(plain.terminalView()), LocalProcessTerminal::backgroundFor(Appearance::Dark));
        QCOMPARE(plain.terminalView()->terminal()->emulator().defaultForeground(),
                 LocalProcessTerminal::foregroundFor(Appearance::Dark));
        QorvTheme::setSystemAppearance(Appearance::Light);
        QTRY_COMPARE(background(plain.terminalView()), LocalProcessTerminal::backgroundFor(Appearance::Light));
        QCOMPARE(background(framed.terminalView()), LocalProcessTerminal::backgroundFor(Appearance::Dark));
        QorvTheme::setSystemAppearance(before);
    }

    // A screen reader finds a terminal by name and reads its lines and the line at the cursor.
    void screenReadersReadTheScreen()
    {
        JexTermHandle handle;
        JexTermView widget(&handle, std::nullopt, std::nullopt);
        widget.resize(700, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget, TestWait::timeoutMs));
        TerminalView* view = widget.terminalView();
        type(view, u"echo spoken-$((5*5))"_s);
        QTRY_VERIFY(outputLine(view, u"spoken-25"_s) >= 0);
        QTest::keyClicks(view, u"echo at-cursor"_s);
        QTRY_VERIFY(lineWith(view, u"echo at-cursor"_s) >= 0);

        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Terminal);
        QCOMPARE(face->text(QAccessible::Name), u"Terminal"_s);
        QAccessibleTextInterface* text = face->textInterface();
        QVERIFY(text);
        const QString all = text->text(0, text->characterCount());
        QVERIFY(all.contains(u"\nspoken-25\n"_s));
        int start = 0;
        int end = 0;
        const QString line = text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end);
        QVERIFY2(line.trimmed().endsWith(u"echo at-cursor"_s), qPrintable(line));
        QCOMPARE(text->cursorPosition() - start, int(line.trimmed().size()));
        QCOMPARE(text->textAtOffset(int(all.indexOf(u"spoken"_s)) + 2, QAccessible::WordBoundary, &start, &end),
                 u"spoken"_s);
        // Selecting through it selects in the terminal.
        text->setSelection(0, int(all.indexOf(u"spoken-25"_s)), int(all.indexOf(u"spoken-25"_s)) + 9);
        QCOMPARE(view->terminal()->emulator().selectedText(), u"spoken-25"_s);
        QCOMPARE(text->selectionCount(), 1);
    }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestTerminalView)
#include "TestTerminalView.moc"
