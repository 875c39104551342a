#include "TestRegistry.h"

#include "work/kit/WorkColors.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestWorkColors final : public QObject
{
    Q_OBJECT

private slots:
    void statusColorTakesTheFirstWordFound_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<unsigned>("color");
        const unsigned accent = 0x123456;
        QTest::newRow("in progress") << u"In Progress"_s << WorkColors::amber;
        QTest::newRow("reopened") << u"reopened"_s << WorkColors::red;
        QTest::newRow("unpaid") << u"unpaid"_s << WorkColors::green;
        QTest::newRow("disapproved") << u"disapproved"_s << WorkColors::green;
        QTest::newRow("red words first") << u"review_blocked"_s << WorkColors::red;
        QTest::newRow("consent needed") << u"consent needed"_s << WorkColors::amber;
        QTest::newRow("capitals") << u"HIGH"_s << WorkColors::red;
        for (const char* other : { "closed", "todo", "pending", "approval", "answered", "normal", "" })
            QTest::newRow(other) << QString::fromLatin1(other) << accent;
    }

    void statusColorTakesTheFirstWordFound()
    {
        QFETCH(QString, status);
        QFETCH(unsigned, color);
        QCOMPARE(WorkColors::statusColor(status, 0x123456), color);
    }

    void terminalLinesAreColouredByTheFirstRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<unsigned>("color");
        QTest::newRow("prompt") << u"approval: open"_s << true << 0x8FD39Cu;
        QTest::newRow("approval before open") << u"approval is open"_s << false << 0xE3A082u;
        QTest::newRow("blocked in capitals") << u"BLOCKED"_s << false << 0xE3A082u;
        QTest::newRow("evidence with colon") << u"evidence: x"_s << false << 0x8FB7DEu;
        QTest::newRow("reopened") << u"reopened"_s << false << 0x8FB7DEu;
        QTest::newRow("colon only") << u"ops:Title"_s << false << 0xE8E1D7u;
        QTest::newRow("nothing") << u"session x"_s << false << 0x918B82u;
    }

    void terminalLinesAreColouredByTheFirstRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, prompt);
        QFETCH(unsigned, color);
        QCOMPARE(WorkColors::terminalLineColor(text, prompt), color);
    }
};

PAVONET_TEST_CLASS(TestWorkColors)
#include "TestWorkColors.moc"
