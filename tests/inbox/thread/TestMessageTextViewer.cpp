#include "inbox/thread/MessageTextViewer.h"

#include "TestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>

class TestMessageTextViewer final : public QObject
{
    Q_OBJECT

private slots:
    void longParagraphsShowInBlocksAndCopyAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        // How far the selection's start (one block into the long paragraph) lies behind its place in the message:
        // one for an inserted break, none where a space became the break, minus one for each CR LF line before it.
        QTest::addColumn<int>("shift");
        QString words;
        for (int i = 0; words.size() < 20'000; ++i)
            words += QStringLiteral("word%1 ").arg(i % 100);
        QTest::newRow("words") << words << 0;
        QTest::newRow("one long token") << QString(20'000, QLatin1Char('x')) << 1;
        QTest::newRow("accents") << QStringLiteral("e\u0301\u0302").repeated(7000) << 1;
        QTest::newRow("lines and a long one") << QStringLiteral("short line\n").repeated(50) + words << 0;
        QTest::newRow("CR LF lines and a long one") << QStringLiteral("short line\r\n").repeated(50) + words << -50;
    }

    void longParagraphsShowInBlocksAndCopyAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(int, shift);
        MessageTextViewer viewer(text);
        QCOMPARE(viewer.text(), text);
        QPlainTextEdit* view = viewer.view();
        QVERIFY(view->isReadOnly());
        // No block longer than the limit, none starting inside a grapheme.
        const QTextDocument* document = view->document();
        QVERIFY(document->blockCount() >= text.size() / MessageTextViewer::blockLimit);
        int firstLongBlock = -1;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QVERIFY(block.length() - 1 <= MessageTextViewer::blockLimit);
            if (!block.text().isEmpty())
                QVERIFY(block.text().at(0).category() != QChar::Mark_NonSpacing);
            if (firstLongBlock < 0 && block.length() > 100)
                firstLongBlock = block.blockNumber();
        }

        view->selectAll();
        view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // From inside the second block of the long paragraph to the end.
        QTextCursor cursor(document->findBlockByNumber(firstLongBlock + 1));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
        const int start = cursor.position();
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(start - shift));
    }
};

PAVONET_TEST_CLASS(TestMessageTextViewer)
#include "TestMessageTextViewer.moc"
