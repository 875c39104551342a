#include "TestRegistry.h"
#include "TestWait.h"
#include "base/CredentialShapes.h"
#include "dev/terminal/DevTerminalRecords.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "doubles/ScopedEnvironment.h"
#include "doubles/TempDatabase.h"
#include "terminal/JexTermFactory.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalEmulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevTerminalRedactionFixtures {
// A DEV workspace over a real database with one project, and one shell of its own: a record holds one shape only.
struct ShellWorkspace
{
    TempDatabase t;
    DevWorkspaceController controller { WorkConsoleContext::dev(), { &t.db(), QString() } };
    JexTerminalSession* session = nullptr;

    ShellWorkspace()
    {
        DevWorkspaceSnapshot snapshot;
        OpsProjectRow project;
        project.id = u"p1"_s;
        project.slug = u"app"_s;
        project.name = u"App"_s;
        snapshot.projects << project;
        snapshot.devProjectId = project.id;
        controller.applySnapshot(snapshot, false);
        session = controller.createLocalSession(u"Shell"_s, std::nullopt);
    }
    QString scalar(const QString& sql) { return t.engineScalar(sql).value_or(u"<none>"_s); }
};

// The shell's prompt is on the cursor's row: its line editor reads, so what is sent now is echoed once.
bool atPrompt(const LocalProcessTerminal* terminal)
{
    const TerminalEmulator& screen = terminal->emulator();
    const QString row = screen.lineText(screen.scrollbackCount() + screen.cursor().line).trimmed();
    return row.endsWith(u'$') || row.endsWith(u'#');
}
} // namespace TestDevTerminalRedactionFixtures

using namespace TestDevTerminalRedactionFixtures;

Q_DECLARE_METATYPE(CredentialShapes::Shape)

class TestDevTerminalRedaction final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(QDir(m_home.path()).mkdir(u"no-programs"_s));
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        m_environment.set(JexTermFactory::shellVariable, "/bin/bash");
    }

    // Each credential reaches a real shell as a user meets it, typed at the prompt or printed from a file, with its
    // look-alike on the next line; the shell's masked record and the bug filed from it (item and evidence) hold no
    // trace of the credential and the look-alike as it was.
    void storedRecordsHoldNoCredential_data()
    {
        QTest::addColumn<CredentialShapes::Shape>("shape");
        for (const CredentialShapes::Shape& shape : CredentialShapes::contextShapes())
            QTest::newRow(shape.name.constData()) << shape;
    }

    void storedRecordsHoldNoCredential()
    {
        QFETCH(CredentialShapes::Shape, shape);
        ShellWorkspace w;
        LocalProcessTerminal* terminal = w.session->view();
        const auto record = [&w] { return w.session->transcript().snapshot(24000); };
        int step = 0;
        // Each line ends by printing a step the test waits for, so no key is typed ahead of the prompt. A here-document
        // ends at a line of its own, so its step comes on the next line.
        const auto run = [&](const QString& line) {
            ++step;
            QTRY_VERIFY_WITH_TIMEOUT(atPrompt(terminal), TestWait::timeoutMs);
            terminal->sendText(line + (line.contains(u'\n') ? u"\n"_s : u"; "_s)
                               + u"echo step-$((%1*100))\r"_s.arg(step));
            QTRY_VERIFY2_WITH_TIMEOUT(record().contains(u"step-%1\n"_s.arg(step * 100)), qPrintable(record()),
                                      TestWait::timeoutMs);
        };
        // Nothing typed here may reach a real program (a host, a database).
        run(u"PATH="_s + m_home.filePath(u"no-programs"_s));
        if (QTest::currentTestFailed())
            return;
        if (shape.entry == CredentialShapes::Entry::Typed) {
            run(shape.text());
            run(shape.lookAlike);
        } else {
            const QString shown = m_home.filePath(u"shown.txt"_s);
            QFile file(shown);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write((shape.text() + u'\n' + shape.lookAlike + u'\n').toUtf8());
            file.close();
            run(u"echo \"$(<'"_s + shown + u"')\""_s);
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(record().contains(shape.secret), qPrintable(record()));

        const QString masked = w.session->transcript().maskedSnapshot(24000);
        QVERIFY2(!CredentialShapes::shows(masked, shape.secret) && masked.contains(u"[redacted"_s), qPrintable(masked));
        QVERIFY2(masked.contains(shape.lookAlike), qPrintable(masked));

        QVERIFY(DevTerminalRecords(w.controller).createTerminalBug().ok());
        for (const QString& table : { u"work_item"_s, u"work_evidence"_s }) {
            const QString stored = w.scalar(u"SELECT summary FROM %1;"_s.arg(table));
            QVERIFY2(!CredentialShapes::shows(stored, shape.secret) && stored.contains(u"[redacted"_s),
                     qPrintable(stored));
            QVERIFY2(stored.contains(shape.lookAlike), qPrintable(stored));
        }
    }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestDevTerminalRedaction)
#include "TestDevTerminalRedaction.moc"
