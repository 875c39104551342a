#include "dev/kit/DevText.h"

#include "TestRegistry.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDevText final : public QObject
{
    Q_OBJECT

private slots:
    void compactPathLabelKeepsTheLastTwoFolders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        QTest::newRow("tilde") << u"~"_s << u"~"_s;
        QTest::newRow("home") << QDir::homePath() << u"~"_s;
        QTest::newRow("three components") << u"~/a/b"_s << u"~/a/b"_s;
        QTest::newRow("home path of four") << u"~/x/y/z"_s << u"~/.../y/z"_s;
        QTest::newRow("expanded home path") << QDir::homePath() + u"/a/b/c/d"_s << u"~/.../c/d"_s;
        QTest::newRow("absolute of three") << u"/a/b/c"_s << u"/a/b/c"_s;
        QTest::newRow("absolute loses its slash") << u"/opt/a/b/c"_s << u"opt/.../b/c"_s;
        QTest::newRow("root") << u"/"_s << u"/"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void compactPathLabelKeepsTheLastTwoFolders()
    {
        QFETCH(QString, path);
        QFETCH(QString, label);
        QCOMPARE(DevText::compactPathLabel(path), label);
    }

    void projectSlugKeepsLettersOfAnyScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        QTest::newRow("punctuation runs") << u"  Hello, World!! "_s << u"hello-world"_s;
        QTest::newRow("accents") << u"Über Café"_s << u"über-café"_s;
        QTest::newRow("combining mark stays") << u"Cafe\u0301 Bar"_s << u"cafe\u0301-bar"_s;
        QTest::newRow("digits and leading run") << u"--Build #42"_s << u"build-42"_s;
        QTest::newRow("nothing left") << u"***"_s << u"project-1700000000"_s;
        QTest::newRow("blank") << u"  \n"_s << u"project-1700000000"_s;
    }

    void projectSlugKeepsLettersOfAnyScript()
    {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        QCOMPARE(DevText::normalizedProjectSlug(text, 1700000000), slug);
    }

    void sessionTitleReplacesOnlyPlainSpaces()
    {
        QCOMPARE(DevText::sessionTitle(u"web-app"_s, u"AI Codex"_s, 3), u"web-app-ai-codex-3"_s);
        QCOMPARE(DevText::sessionTitle(u"local"_s, u"Server Dry Run"_s, 1), u"local-server-dry-run-1"_s);
        QCOMPARE(DevText::sessionTitle(u"x"_s, u"Tab\tName"_s, 2), u"x-tab\tname-2"_s);
    }
};

PAVONET_TEST_CLASS(TestDevText)
#include "TestDevText.moc"
