#include "terminal/ShellQuote.h"

#include "TestRegistry.h"
#include "doubles/ShellTyping.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestShellQuote final : public QObject
{
    Q_OBJECT

private slots:
    void safeTextReplacesEveryControl_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("replaced");
        QTest::addColumn<QString>("keepingLineFeeds");

        QTest::newRow("plain") << u"Fix: it's 50% done"_s << u"Fix: it's 50% done"_s << u"Fix: it's 50% done"_s;
        QTest::newRow("line feed and CR") << u"a\nb\rc"_s << u"a b c"_s << u"a\nb c"_s;
        QTest::newRow("C0 edits") << u"x\x03y\x15z\x17\x1b[A\t"_s << u"x y z  [A "_s << u"x y z  [A "_s;
        QTest::newRow("DEL and C1") << u"a\x7f\u0085\u009bb"_s << u"a   b"_s << u"a   b"_s;
        QTest::newRow("other scripts stay")
            << u"Zoë 日本 \U0001F600"_s << u"Zoë 日本 \U0001F600"_s << u"Zoë 日本 \U0001F600"_s;
    }

    void safeTextReplacesEveryControl()
    {
        QFETCH(QString, value);
        QFETCH(QString, replaced);
        QFETCH(QString, keepingLineFeeds);
        QCOMPARE(ShellQuote::safeText(value), replaced);
        QCOMPARE(ShellQuote::safeText(value, ShellQuote::LineFeeds::Keep), keepingLineFeeds);
    }

    void quoteMakesOneWord()
    {
        QCOMPARE(ShellQuote::quote(u"it's"_s), u"'it'\"'\"'s'"_s);
        QCOMPARE(ShellQuote::quote(QString()), u"''"_s);
        QCOMPARE(ShellQuote::printCommand(u"a\nb"_s), u"printf '%s' 'a\nb'"_s);
    }

    // Each row types a printed banner with a title in it into a real interactive shell, as the work console does,
    // and compares what the shell printed, byte for byte.
    void bannersTypedIntoRealShellsPrintExactly_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");

        for (const auto& [program, arguments] : interactiveShells()) {
            QTest::addRow("%s, quotes and scripts", qPrintable(program))
                << program << arguments << u"it's \"50%\" done \\c $HOME `id` Zoë 日本"_s;
            // Ctrl+C, Ctrl+U, ESC, tab and line breaks in a title from the shared database.
            QTest::addRow("%s, control characters", qPrintable(program))
                << program << arguments << u"x\x03touch pwned\x15\x1b[A\t\ntouch pwned2\r\n"_s;
        }
    }

    void bannersTypedIntoRealShellsPrintExactly()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        QTemporaryDir home;
        const QString banner
            = u"\n# Prepared work agent\n# Context: "_s + ShellQuote::safeText(title) + u"\n# Review, then run.\n"_s;
        const QByteArray printed = typedIntoShell(program, arguments, ShellQuote::printCommand(banner), home.path());
        QCOMPARE(printed, banner.toUtf8());
        QVERIFY(!QFile::exists(home.filePath(u"pwned"_s)));
        QVERIFY(!QFile::exists(home.filePath(u"pwned2"_s)));
    }
};

PAVONET_TEST_CLASS(TestShellQuote)
#include "TestShellQuote.moc"
