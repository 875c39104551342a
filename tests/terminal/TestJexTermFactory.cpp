#include "terminal/JexTermFactory.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

QString variable(const QStringList& environment, const QString& name)
{
    for (const QString& entry : environment) {
        if (entry.startsWith(name + u'='))
            return entry.mid(name.size() + 1);
    }
    return {};
}
} // namespace

class TestJexTermFactory final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh home folder for every row.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home->path()));
    }

    void cleanup() { qputenv("HOME", m_oldHome); }

    void startFolderFollowsTheRule_data()
    {
        QTest::addColumn<QString>("given"); // "-" for none
        QTest::addColumn<QString>("qorv"); // what is at ~/qorv: "", "dir" or "file"
        QTest::addColumn<QString>("expected"); // with ~ for the home folder

        QTest::newRow("none, no qorv") << u"-"_s << QString() << u"~"_s;
        QTest::newRow("none, qorv folder") << u"-"_s << u"dir"_s << u"~/qorv"_s;
        QTest::newRow("none, a file named qorv counts") << u"-"_s << u"file"_s << u"~/qorv"_s;
        QTest::newRow("tilde alone") << u"~"_s << u"dir"_s << u"~"_s;
        QTest::newRow("tilde path to a folder") << u"~/work"_s << u"dir"_s << u"~/work"_s;
        QTest::newRow("tilde path to a missing folder") << u"~/missing"_s << u"dir"_s << u"~/qorv"_s;
        QTest::newRow("missing folder, no qorv") << u"~/missing"_s << QString() << u"~"_s;
        QTest::newRow("a file is no folder") << u"~/work/notes.txt"_s << QString() << u"~"_s;
        QTest::newRow("empty") << QString() << QString() << u"~"_s;
        QTest::newRow("absolute path") << u"/"_s << u"dir"_s << u"/"_s;
    }

    void startFolderFollowsTheRule()
    {
        QFETCH(QString, given);
        QFETCH(QString, qorv);
        QFETCH(QString, expected);
        QDir home(m_home->path());
        QVERIFY(home.mkpath(u"work"_s));
        QFile notes(home.filePath(u"work/notes.txt"_s));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        if (qorv == u"dir"_s)
            QVERIFY(home.mkpath(u"qorv"_s));
        if (qorv == u"file"_s) {
            QFile file(home.filePath(u"qorv"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const std::optional<QString> path = given == u"-"_s ? std::nullopt : std::optional(given);
        QString resolved = JexTermFactory::resolvedDirectory(path);
        if (resolved.startsWith(m_home->path()))
            resolved = u"~"_s + resolved.mid(m_home->path().size());
        QCOMPARE(resolved, expected);
    }

    void environmentSetsTermAndKeepsLang()
    {
        qputenv("TERM", "dumb");
        qputenv("LANG", "de_DE.UTF-8");
        QStringList environment = JexTermFactory::shellEnvironment();
        QCOMPARE(variable(environment, u"TERM"_s), u"xterm-256color"_s);
        QCOMPARE(variable(environment, u"LANG"_s), u"de_DE.UTF-8"_s);
        QCOMPARE(variable(environment, u"HOME"_s), m_home->path());

        qunsetenv("LANG");
        environment = JexTermFactory::shellEnvironment();
        const QString lang = variable(environment, u"LANG"_s);
        // The wished-for locale when it is installed, else the one every system has.
        QVERIFY2(lang == u"en_US.UTF-8"_s || lang == u"C.UTF-8"_s, qPrintable(lang));
    }

    void shellIsALoginInteractiveShell()
    {
        qputenv(JexTermFactory::shellVariable, "/bin/sh");
        const PtyProcess::Launch launch = JexTermFactory::shellLaunch(std::nullopt);
        qunsetenv(JexTermFactory::shellVariable);
        QCOMPARE(launch.program, u"/bin/sh"_s);
        QCOMPARE(launch.arguments, (QStringList { u"-l"_s, u"-i"_s }));
        QCOMPARE(launch.workingDirectory, m_home->path());
        QVERIFY(QFileInfo(JexTermFactory::shellProgram()).isExecutable());
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
};

PAVONET_TEST_CLASS(TestJexTermFactory)
#include "TestJexTermFactory.moc"
