#include "settings/AssistantCards.h"

#include "AI/JexAI.h"
#include "TestRegistry.h"
#include "doubles/RequiredTool.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsRow.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestAssistantCards final : public QObject
{
    Q_OBJECT

private slots:
    void twoLinePathKeepsTheStartAndTheEnd_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("lines");
        QTest::newRow("short") << QStringLiteral("/usr/bin/codex") << 1;
        QTest::newRow("two full lines") << QStringLiteral("/home/ann/") + QStringLiteral("x").repeated(30)
                + QStringLiteral("/bin/codex")
                                        << 2;
        QTest::newRow("cut in the middle")
            << QStringLiteral("/home/ann/") + QStringLiteral("deep/").repeated(80) + QStringLiteral("bin/codex") << 2;
    }

    void twoLinePathKeepsTheStartAndTheEnd()
    {
        QFETCH(QString, path);
        QFETCH(int, lines);
        const QFontMetrics metrics(QFont(QStringLiteral("monospace"), 11));
        const int width = metrics.horizontalAdvance(QStringLiteral("x").repeated(24));
        const QStringList shown = AssistantCards::twoLinePath(path, metrics, width).split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), lines);
        for (const QString& line : shown)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        QVERIFY(path.startsWith(shown.constFirst()));
        QVERIFY(shown.constLast().endsWith(QStringLiteral("codex")));
        const bool cut = shown.join(QString()) != path;
        QCOMPARE(cut, shown.constLast().contains(QChar(0x2026)));
    }

    // A codex found deep in a home folder shows in two lines with its middle left out; the tooltip has it whole.
    void routeCardShortensALongCodexPathInTheMiddle()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("deep/").repeated(30) + QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(folder));
        QFile codex(folder + QStringLiteral("/codex"));
        QVERIFY(codex.open(QIODevice::WriteOnly));
        codex.write("#!/bin/sh\n");
        codex.close();
        QVERIFY(codex.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", folder.toLocal8Bit() + ':' + oldPath);
        const auto restore = qScopeGuard([&oldPath] { qputenv("PATH", oldPath); });

        const JexAI ai;
        std::unique_ptr<SettingsCard> card(AssistantCards::route(ai, nullptr));
        auto* label = card->findChild<QLabel*>(QStringLiteral("codexPath"));
        QVERIFY(label);
        if (label->toolTip() != codex.fileName())
            PAVONET_SKIP_WITHOUT_TOOL("another codex comes before PATH on this machine");
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(codex.fileName().startsWith(lines.constFirst()));
        QVERIFY(lines.constLast().endsWith(QStringLiteral("/bin/codex")));
        QVERIFY(lines.constLast().contains(QChar(0x2026)));
        for (const QString& line : lines)
            QVERIFY(label->fontMetrics().horizontalAdvance(line) <= SettingsRow::controlMaxWidth);
    }
};

PAVONET_TEST_CLASS(TestAssistantCards)
#include "TestAssistantCards.moc"
