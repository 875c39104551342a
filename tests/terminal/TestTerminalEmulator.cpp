#include "terminal/TerminalEmulator.h"

#include "TestRegistry.h"

#include <QtTest>

#include <vterm.h>

namespace {
using namespace Qt::StringLiterals;

// An emulator whose output (what it would send to the child) is collected.
struct Terminal
{
    Terminal(int rows = 24, int cols = 80)
        : emulator(rows, cols,
                   { [this](const QByteArray& bytes) { sent += bytes; },
                     [this](const QString& title) { titles << title; },
                     {} })
    {
    }
    QByteArray sent;
    QStringList titles;
    TerminalEmulator emulator;
};

// libvterm's own screen fed the same bytes: its rows and the lines it lets go to the scroll-back, as text.
struct ReferenceScreen
{
    QStringList scrolledOff;
    QStringList rows;

    ReferenceScreen(int rowCount, int colCount, const QByteArray& bytes)
    {
        VTerm* vt = vterm_new(rowCount, colCount);
        vterm_set_utf8(vt, 1);
        VTermScreen* screen = vterm_obtain_screen(vt);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c {};
            c.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
                static_cast<ReferenceScreen*>(user)->scrolledOff << textOf(cells, cols);
                return 1;
            };
            return c;
        }();
        vterm_screen_set_callbacks(screen, &callbacks, this);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
        vterm_input_write(vt, bytes.constData(), size_t(bytes.size()));
        for (int row = 0; row < rowCount; ++row) {
            QList<VTermScreenCell> cells(colCount);
            for (int col = 0; col < colCount; ++col)
                vterm_screen_get_cell(screen, { row, col }, &cells[col]);
            rows << textOf(cells.constData(), colCount);
        }
        vterm_free(vt);
    }

    static QString textOf(const VTermScreenCell* cells, int count)
    {
        QString text;
        for (int col = 0; col < count; ++col) {
            const char32_t ch = cells[col].chars[0];
            text += ch ? QString::fromUcs4(&ch, 1) : u" "_s;
        }
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    }
};

TerminalCell cellAt(const TerminalEmulator& emulator, int row, int col)
{
    TerminalLine line;
    emulator.readLine(emulator.scrollbackCount() + row, line);
    return line.cells.value(col);
}
} // namespace

class TestTerminalEmulator final : public QObject
{
    Q_OBJECT

private slots:
    void colouredTextKeepsItsAttributes()
    {
        Terminal t;
        t.emulator.feed("\x1b[1;31mred\x1b[0m \x1b[38;5;208mo\x1b[48;2;1;2;3mX\x1b[0m\x1b[4;7mu\x1b[0m");
        QCOMPARE(t.emulator.lineText(0), u"red oXu"_s);
        const TerminalCell red = cellAt(t.emulator, 0, 0);
        QVERIFY(red.has(TerminalCell::Bold));
        QVERIFY(!red.has(TerminalCell::DefaultFg));
        QVERIFY(red.has(TerminalCell::DefaultBg));
        QCOMPARE(cellAt(t.emulator, 0, 3).flags & (TerminalCell::DefaultFg | TerminalCell::DefaultBg),
                 TerminalCell::DefaultFg | TerminalCell::DefaultBg);
        const TerminalCell indexed = cellAt(t.emulator, 0, 4); // palette entry 208, an orange
        QVERIFY(!indexed.has(TerminalCell::DefaultFg));
        QVERIFY((indexed.fg >> 16) > (indexed.fg & 0xff));
        QCOMPARE(cellAt(t.emulator, 0, 5).bg, 0x010203u);
        const TerminalCell underlined = cellAt(t.emulator, 0, 6);
        QVERIFY(underlined.has(TerminalCell::Underline) && underlined.has(TerminalCell::Reverse));
    }

    void wideAndCombiningCharactersTakeTheirCells()
    {
        Terminal t;
        t.emulator.feed(u"日本e\u0301!"_s.toUtf8());
        TerminalLine line;
        t.emulator.readLine(0, line);
        QCOMPARE(line.cells.at(0).width, 2);
        QVERIFY(line.cells.at(1).has(TerminalCell::WideTail));
        QCOMPARE(line.text(2), u"本"_s);
        QCOMPARE(line.text(4), u"e\u0301"_s);
        QCOMPARE(line.text(5), u"!"_s);
        QCOMPARE(t.emulator.lineText(0), u"日本e\u0301!"_s);
        QCOMPARE(t.emulator.cursor().col, 6);
    }

    void alternateScreenLeavesTheMainScreenAsItWas()
    {
        Terminal t(5, 20);
        t.emulator.feed("main text\r\n$ ");
        t.emulator.feed("\x1b[?1049h\x1b[H\x1b[2Jfull screen");
        QVERIFY(t.emulator.altScreen());
        QCOMPARE(t.emulator.lineText(0), u"full screen"_s);
        t.emulator.feed("\x1b[?1049l");
        QVERIFY(!t.emulator.altScreen());
        QCOMPARE(t.emulator.lineText(0), u"main text"_s);
        QCOMPARE(t.emulator.lineText(1), u"$"_s);
    }

    void linesLeavingTheTopGoToTheScrollback()
    {
        Terminal t(5, 20);
        for (int i = 0; i < 12; ++i)
            t.emulator.feed("line " + QByteArray::number(i) + "\r\n");
        QCOMPARE(t.emulator.scrollbackCount(), 8);
        QCOMPARE(t.emulator.lineText(0), u"line 0"_s);
        QCOMPARE(t.emulator.lineText(11), u"line 11"_s);
        QVERIFY(t.emulator.takeDamage().scrolled);
        // A taller screen takes lines back from the scroll-back.
        t.emulator.resize(8, 20);
        QCOMPARE(t.emulator.scrollbackCount(), 5);
        QCOMPARE(t.emulator.lineText(5), u"line 5"_s);
    }

    void scrollbackKeepsItsLimit()
    {
        Terminal t(2, 10);
        QByteArray lines;
        for (int i = 0; i < TerminalEmulator::scrollbackLimit + 50; ++i)
            lines += QByteArray::number(i) + "\r\n";
        t.emulator.feed(lines);
        QCOMPARE(t.emulator.scrollbackCount(), TerminalEmulator::scrollbackLimit);
        QCOMPARE(t.emulator.takeDroppedLines(), 49);
        QCOMPARE(t.emulator.lineText(0), u"49"_s);
    }

    // What `clear` prints (home, erase the screen, erase saved lines), whole or split between reads anywhere: the old
    // lines are gone from the scroll-back and a taller window brings none of them back; output after it scrolls again.
    void eraseSavedLinesEmptiesTheScrollback_data()
    {
        QTest::addColumn<int>("split");
        for (int split : { 0, 1, 3, 4, 5, 6, 7, 8 })
            QTest::addRow("split at %d", split) << split;
    }

    void eraseSavedLinesEmptiesTheScrollback()
    {
        QFETCH(int, split);
        Terminal t(5, 20);
        for (int i = 0; i < 30; ++i)
            t.emulator.feed("old " + QByteArray::number(i) + "\r\n");
        QCOMPARE(t.emulator.scrollbackCount(), 26);
        t.emulator.takeDroppedLines();
        const QByteArray clear = "\x1b[H\x1b[2J\x1b[3Jnew";
        t.emulator.feed(clear.first(split));
        t.emulator.feed(clear.sliced(split));
        QCOMPARE(t.emulator.scrollbackCount(), 0);
        QCOMPARE(t.emulator.takeDroppedLines(), 26);
        QCOMPARE(t.emulator.lineText(0), u"new"_s);
        t.emulator.resize(8, 20);
        QCOMPARE(t.emulator.lineText(0), u"new"_s);
        for (int i = 0; i < 10; ++i)
            t.emulator.feed("\r\nnext " + QByteArray::number(i));
        QCOMPARE(t.emulator.lineText(0), u"new"_s);
        QCOMPARE(t.emulator.scrollbackCount(), 3);
    }

    // Bytes that only start the sequence, or look like it without being it, leave the scroll-back alone.
    void lookalikesOfEraseSavedLinesKeepTheScrollback()
    {
        Terminal t(2, 20);
        t.emulator.feed("a\r\nb\r\nc\r\n");
        QCOMPARE(t.emulator.scrollbackCount(), 2);
        t.emulator.feed("\x1b[3");
        t.emulator.feed("Kx\x1b[2J\x1b[13J\x1b");
        t.emulator.feed("[");
        t.emulator.feed("4J");
        QCOMPARE(t.emulator.scrollbackCount(), 2);
    }

    // Colours, attributes, wide characters and a character with a combining mark, last on its line.
    void scrolledLineKeepsEveryCell()
    {
        Terminal t(3, 30);
        t.emulator.feed(u"\x1b[1;31mred\x1b[0m \x1b[48;2;1;2;3m日本\x1b[0m \x1b[4;7mu\x1b[0m \x1b[38;5;208mé\x1b[0m "
                        "e\u0301"_s.toUtf8());
        TerminalLine before;
        t.emulator.readLine(0, before);
        const QString text = t.emulator.lineText(0);
        t.emulator.feed("\r\n\r\n\r\n");
        QCOMPARE(t.emulator.scrollbackCount(), 1);
        TerminalLine after;
        t.emulator.readLine(0, after);
        QCOMPARE(t.emulator.lineText(0), text);
        for (int col = 0; col < after.cells.size(); ++col) {
            const TerminalCell& a = before.cells.at(col);
            const TerminalCell& b = after.cells.at(col);
            QCOMPARE(b.fg, a.fg);
            QCOMPARE(b.bg, a.bg);
            QCOMPARE(b.flags, a.flags);
            QCOMPARE(b.width, a.width);
            QCOMPARE(after.text(col), before.text(col));
        }
    }

    // Lines of many colours cost more than plain ones: the scroll-back keeps fewer of them, within its budget, and
    // drops the oldest.
    void scrollbackStaysWithinItsMemoryBudget()
    {
        Terminal t(2, 200);
        QByteArray line;
        for (int col = 0; col < 190; ++col)
            line += "\x1b[38;5;" + QByteArray::number(col) + "m" + char('a' + col % 26);
        const int pushed = TerminalEmulator::scrollbackLimit;
        for (int i = 0; i < pushed; ++i)
            t.emulator.feed("\x1b[0m" + QByteArray::number(i) + line + "\r\n");
        QVERIFY(t.emulator.scrollbackBytes() <= TerminalEmulator::scrollbackBudget);
        QVERIFY(t.emulator.scrollbackCount() < TerminalEmulator::scrollbackLimit);
        QCOMPARE(t.emulator.takeDroppedLines(), pushed - 1 - t.emulator.scrollbackCount());
        QVERIFY(t.emulator.lineText(t.emulator.scrollbackCount() - 1).startsWith(QString::number(pushed - 2)));
        // Plain lines of the same width all fit.
        Terminal plain(2, 120);
        for (int i = 0; i < TerminalEmulator::scrollbackLimit + 1; ++i)
            plain.emulator.feed(QByteArray(119, 'x') + "\r\n");
        QCOMPARE(plain.emulator.scrollbackCount(), TerminalEmulator::scrollbackLimit);
        QVERIFY(plain.emulator.scrollbackBytes() <= TerminalEmulator::scrollbackBudget);
    }

    void scrollRegionMovesOnlyItsRows()
    {
        Terminal t(6, 10);
        t.emulator.feed("a\r\nb\r\nc\r\nd\r\ne\r\nf");
        // Rows 2-4 scroll up by one; the rest stays.
        t.emulator.feed("\x1b[2;4r\x1b[4;1H\n");
        QCOMPARE(t.emulator.screenText(), u"a\nc\nd\n\ne\nf"_s);
        QCOMPARE(t.emulator.scrollbackCount(), 0);
    }

    // Scrolls of the whole screen, of regions, inserted and deleted lines, erases and the alternate screen in turn,
    // after the screen has scrolled far enough to start anywhere in its rows: ours shows what libvterm's own screen
    // shows, and lets the same lines go to the scroll-back.
    void screenMatchesLibvtermsOwnScreen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray lines;
        for (int i = 0; i < 17; ++i)
            lines += "line " + QByteArray::number(i) + "\r\n";
        lines += "last";
        QTest::newRow("full screen") << lines;
        QTest::newRow("region up") << lines + "\x1b[2;4r\x1b[4;1H\nx\ny";
        QTest::newRow("region down by reverse index") << lines + "\x1b[2;5r\x1b[2;1H\x1bM\x1bMz";
        QTest::newRow("region at the top") << lines + "\x1b[1;3r\x1b[3;1H\n\nq";
        QTest::newRow("region at the bottom") << lines + "\x1b[4;6r\x1b[6;1H\n\x1b[2S\x1b[T";
        QTest::newRow("insert and delete lines") << lines + "\x1b[3;1H\x1b[2L\x1b[5;1H\x1b[M";
        QTest::newRow("scroll commands") << lines + "\x1b[2S\x1b[3T\x1b[4S";
        QTest::newRow("scroll past the height") << lines + "\x1b[9S" + lines;
        QTest::newRow("erase the display") << lines + "\x1b[2J\x1b[Hnew\r\n" + lines;
        QTest::newRow("alternate screen") << lines + "\x1b[?1049h" + lines + "\x1b[2;3r\x1b[3;1H\n\x1b[?1049l";
    }

    void screenMatchesLibvtermsOwnScreen()
    {
        QFETCH(QByteArray, bytes);
        constexpr int rows = 6;
        constexpr int cols = 12;
        Terminal t(rows, cols);
        // Fed in pieces, as the pty hands it over.
        for (qsizetype at = 0; at < bytes.size(); at += 7)
            t.emulator.feed(bytes.mid(at, 7));
        const ReferenceScreen reference(rows, cols, bytes);
        QStringList ours;
        for (int row = 0; row < rows; ++row)
            ours << t.emulator.lineText(t.emulator.scrollbackCount() + row);
        QCOMPARE(ours, reference.rows);
        QStringList scrolledOff;
        for (int line = 0; line < t.emulator.scrollbackCount(); ++line)
            scrolledOff << t.emulator.lineText(line);
        QCOMPARE(scrolledOff, reference.scrolledOff);
    }

    void titleChangesAreReported()
    {
        Terminal t;
        t.emulator.feed("\x1b]0;build: make\x07");
        QCOMPARE(t.emulator.title(), u"build: make"_s);
        QCOMPARE(t.titles, QStringList { u"build: make"_s });
    }

    void keysTypeWhatAShellExpects_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sent");

        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        QTest::newRow("letter") << QByteArray() << int(Qt::Key_A) << none << u"a"_s << QByteArray("a");
        QTest::newRow("unicode") << QByteArray() << 0 << none << u"é"_s << QByteArray("\xc3\xa9");
        QTest::newRow("enter") << QByteArray() << int(Qt::Key_Return) << none << u"\r"_s << QByteArray("\r");
        QTest::newRow("backspace") << QByteArray() << int(Qt::Key_Backspace) << none << QString() << QByteArray("\x7f");
        QTest::newRow("ctrl+c") << QByteArray() << int(Qt::Key_C) << ctrl << u"\x03"_s << QByteArray("\x03");
        QTest::newRow("ctrl+[") << QByteArray() << int(Qt::Key_BracketLeft) << ctrl << QString() << QByteArray("\x1b");
        QTest::newRow("ctrl+space") << QByteArray() << int(Qt::Key_Space) << ctrl << QString() << QByteArray(1, '\0');
        QTest::newRow("alt as meta") << QByteArray() << int(Qt::Key_B) << alt << u"b"_s
                                     << QByteArray("\x1b"
                                                   "b");
        QTest::newRow("up") << QByteArray() << int(Qt::Key_Up) << none << QString() << QByteArray("\x1b[A");
        QTest::newRow("up, application cursor keys")
            << QByteArray("\x1b[?1h") << int(Qt::Key_Up) << none << QString() << QByteArray("\x1bOA");
        QTest::newRow("ctrl+left") << QByteArray() << int(Qt::Key_Left) << ctrl << QString() << QByteArray("\x1b[1;5D");
        QTest::newRow("shift+tab") << QByteArray() << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << QString()
                                   << QByteArray("\x1b[Z");
        QTest::newRow("f5") << QByteArray() << int(Qt::Key_F5) << none << QString() << QByteArray("\x1b[15~");
    }

    void keysTypeWhatAShellExpects()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QByteArray, sent);
        Terminal t;
        t.emulator.feed(mode);
        QVERIFY(t.emulator.sendKey(key, Qt::KeyboardModifiers(modifiers), text));
        QCOMPARE(t.sent, sent);
    }

    void pasteIsBracketedWhenAskedAndCannotCloseTheBracket()
    {
        Terminal t;
        t.emulator.paste(u"ls\nrm x"_s);
        QCOMPARE(t.sent, QByteArray("ls\rrm x"));
        t.sent.clear();
        t.emulator.feed("\x1b[?2004h");
        t.emulator.paste(u"a\n\x1b[201~b\n"_s);
        QCOMPARE(t.sent, QByteArray("\x1b[200~a\rb\r\x1b[201~"));
    }

    void mouseIsReportedInSgrFormOnceAsked()
    {
        Terminal t;
        t.emulator.mouseButton(1, true, Qt::NoModifier);
        t.emulator.mouseButton(1, false, Qt::NoModifier);
        QVERIFY2(t.sent.isEmpty(), t.sent.toPercentEncoding().constData());
        QVERIFY(!t.emulator.mouseReporting());
        t.emulator.feed("\x1b[?1000h\x1b[?1006h");
        QVERIFY(t.emulator.mouseReporting());
        t.emulator.mouseMove(2, 3, Qt::NoModifier);
        t.emulator.mouseButton(1, true, Qt::NoModifier);
        t.emulator.mouseButton(1, false, Qt::NoModifier);
        QCOMPARE(t.sent, QByteArray("\x1b[<0;4;3M\x1b[<0;4;3m"));
    }

    void answersQueriesThroughItsOutput()
    {
        Terminal t;
        t.emulator.feed("ab\x1b[6n");
        QCOMPARE(t.sent, QByteArray("\x1b[1;3R"));
    }

    void selectionByWordLineAndRange()
    {
        Terminal t(4, 40);
        t.emulator.feed("ls /usr/share/doc  && echo done\r\nsecond line");
        t.emulator.select({ 0, 6 }, { 0, 6 }, TerminalEmulator::SelectionMode::Word);
        QCOMPARE(t.emulator.selectedText(), u"/usr/share/doc"_s);
        t.emulator.select({ 1, 3 }, { 0, 28 }, TerminalEmulator::SelectionMode::Character);
        QCOMPARE(t.emulator.selectedText(), u"one\nseco"_s);
        t.emulator.select({ 1, 2 }, { 1, 2 }, TerminalEmulator::SelectionMode::Line);
        QCOMPARE(t.emulator.selectedText(), u"second line"_s);
    }

    void selectionGoesWhenItsTextChanges_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("selected");
        // The screen holds "first word" and "second line"; "first" is selected, then `output` arrives.
        QTest::newRow("clear") << QByteArray("\x1b[H\x1b[2J\x1b[3J$ ") << QString();
        QTest::newRow("written over") << QByteArray("\x1b[1;3HXY") << QString();
        QTest::newRow("erased line") << QByteArray("\x1b[1;1H\x1b[2K") << QString();
        QTest::newRow("alternate screen") << QByteArray("\x1b[?1049h") << QString();
        QTest::newRow("scrolled down") << QByteArray("\x1b[1;1H\x1bM") << QString();
        QTest::newRow("line inserted above") << QByteArray("\x1b[1;1H\x1b[L") << QString();
        QTest::newRow("output below") << QByteArray("\x1b[3;1Hmore") << u"first"_s;
        QTest::newRow("same row, other cells") << QByteArray("\x1b[1;20Hnote") << u"first"_s;
        QTest::newRow("scrolled into the scroll-back") << QByteArray("\x1b[4;1H\n\n\n\n\n\n") << u"first"_s;
        QTest::newRow("top region scrolled it into the scroll-back")
            << QByteArray("\x1b[1;3r\x1b[3;1H\n") << u"first"_s;
        QTest::newRow("scroll region below it") << QByteArray("\x1b[2;4r\x1b[4;1H\n\n") << u"first"_s;
    }

    void selectionGoesWhenItsTextChanges()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, selected);
        Terminal t(4, 30);
        t.emulator.feed("first word\r\nsecond line");
        t.emulator.select({ 0, 1 }, { 0, 1 }, TerminalEmulator::SelectionMode::Word);
        QCOMPARE(t.emulator.selectedText(), u"first"_s);
        t.emulator.takeDamage();
        t.emulator.feed(output);
        QCOMPARE(t.emulator.selectedText(), selected);
        QCOMPARE(t.emulator.selection().has_value(), !selected.isEmpty());
        // Where it went, its highlight is drawn away.
        if (selected.isEmpty())
            QVERIFY(t.emulator.takeDamage().any());
    }

    void findWalksMatchesAndWraps()
    {
        Terminal t(4, 30);
        t.emulator.feed("Error one\r\nfine\r\nerror two");
        const std::optional<TerminalRange> last = t.emulator.find(u"ERROR"_s, { 3, 0 }, true);
        QVERIFY(last);
        QCOMPARE(last->start, (TerminalPoint { 2, 0 }));
        QCOMPARE(last->end, (TerminalPoint { 2, 4 }));
        const std::optional<TerminalRange> first = t.emulator.find(u"error"_s, last->start, true);
        QVERIFY(first);
        QCOMPARE(first->start.line, 0);
        // Going on wraps around to the newest match again.
        QCOMPARE(t.emulator.find(u"error"_s, first->start, true)->start.line, 2);
        QCOMPARE(t.emulator.find(u"error"_s, first->start, false)->start.line, 2);
        QVERIFY(!t.emulator.find(u"missing"_s, { 0, 0 }, false));
    }
};

PAVONET_TEST_CLASS(TestTerminalEmulator)
#include "TestTerminalEmulator.moc"
