#include "TestRegistry.h"
#include "TestWait.h"
#include "base/CredentialShapes.h"
#include "dev/assistant/DevAssistant.h"
#include "dev/terminal/DevTerminalRecords.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "doubles/FakeClipboard.h"
#include "doubles/ScopedEnvironment.h"
#include "doubles/ShellTyping.h"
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
// A DEV workspace (or another console's) over a real database with one project, and one shell of its own: a record
// holds one shape only.
struct ShellWorkspace
{
    TempDatabase t;
    FakeClipboard clipboard;
    DevWorkspaceController controller;
    JexTerminalSession* session = nullptr;

    explicit ShellWorkspace(const WorkConsoleContext& context = WorkConsoleContext::dev())
        : controller(context, { &t.db(), QString(), nullptr, nullptr, nullptr, nullptr, nullptr, &clipboard })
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

// The shell's prompt, or a here-document's, is on the cursor's row: its line editor reads, so what is sent now is
// echoed once.
bool atPrompt(const LocalProcessTerminal* terminal)
{
    const TerminalEmulator& screen = terminal->emulator();
    const QString row = screen.lineText(screen.scrollbackCount() + screen.cursor().line).trimmed();
    return row.endsWith(u'$') || row.endsWith(u'#') || row == u">"_s;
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
        // ends at a line of its own, so its step comes on the next line. Typed as a person types: key by key, each
        // line at its prompt.
        const auto run = [&](const QString& line) {
            ++step;
            const QString keys
                = line + (line.contains(u'\n') ? u"\n"_s : u"; "_s) + u"echo step-$((%1*100))"_s.arg(step);
            for (const QString& typed : keys.split(u'\n')) {
                QTRY_VERIFY_WITH_TIMEOUT(atPrompt(terminal), TestWait::timeoutMs);
                QVERIFY(typeLikeAPerson(*terminal, typed + u"\r"_s));
            }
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

    // A password typed key by key as a shell's second command, in the DEV workspace and in Jex's work console, leaves
    // by every exit masked and the command around it whole: the bug and the task with their evidence, the memory, and
    // the assistant's packet as it is copied. So for each way a command is given a password.
    void everyExitHoldsTheTypedCommandMasked_data()
    {
        QTest::addColumn<bool>("jex");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("after");
        const QString before = u"curl -s https://api.example.com/login -d '{\"username\":\"al\",\"password\":\""_s;
        QTest::newRow("DEV") << false << before << u"CurlJs0nPw7"_s << u"\"}'"_s;
        QTest::newRow("Jex work console") << true << before << u"CurlJs0nPw7"_s << u"\"}'"_s;
        for (const CredentialShapes::Shape& shape : CredentialShapes::typedCommandShapes())
            QTest::newRow(shape.name.constData()) << false << shape.before << shape.secret << shape.after;
    }

    void everyExitHoldsTheTypedCommandMasked()
    {
        QFETCH(bool, jex);
        QFETCH(QString, before);
        QFETCH(QString, password);
        QFETCH(QString, after);
        ShellWorkspace w(jex ? WorkConsoleContext::jex() : WorkConsoleContext::dev());
        LocalProcessTerminal* terminal = w.session->view();
        QTRY_VERIFY_WITH_TIMEOUT(atPrompt(terminal), TestWait::timeoutMs);
        // No program is found: nothing typed here goes out.
        QVERIFY(typeLikeAPerson(*terminal, u"PATH="_s + m_home.filePath(u"no-programs"_s) + u"\r"_s));
        QTRY_VERIFY_WITH_TIMEOUT(atPrompt(terminal), TestWait::timeoutMs);
        QVERIFY(typeLikeAPerson(*terminal, before + password + after + u"\r"_s));
        QTRY_VERIFY_WITH_TIMEOUT(atPrompt(terminal), TestWait::timeoutMs);

        QVERIFY(DevTerminalRecords(w.controller).createTerminalBug().ok());
        QVERIFY(DevTerminalRecords(w.controller).createTerminalTask().ok());
        QVERIFY(DevTerminalRecords(w.controller).saveTerminalTranscriptMemory().ok());
        w.controller.updateState([](DevWorkspaceState& s) { s.assistantTarget = WorkAssistantTarget::Terminal; });
        DevAssistant(w.controller).launch();
        QTRY_VERIFY_WITH_TIMEOUT(!w.clipboard.text().isEmpty(), TestWait::timeoutMs);

        const auto stored = [&w](const QString& sql) { return w.scalar(sql); };
        const QList<std::pair<QString, QString>> exits {
            { u"bug"_s, stored(u"SELECT summary FROM work_item WHERE kind = 'bug';"_s) },
            { u"bug's evidence"_s,
              stored(
                  u"SELECT e.summary FROM work_evidence e JOIN work_item i ON i.id = e.item_id WHERE i.kind = 'bug';"_s) },
            { u"task"_s, stored(u"SELECT summary FROM work_item WHERE kind = 'task';"_s) },
            { u"task's evidence"_s,
              stored(
                  u"SELECT e.summary FROM work_evidence e JOIN work_item i ON i.id = e.item_id WHERE i.kind = 'task';"_s) },
            { u"memory"_s, stored(u"SELECT body FROM work_memory;"_s) },
            { u"copied packet"_s, w.clipboard.text() },
        };
        for (const auto& [exit, text] : exits) {
            QVERIFY2(!CredentialShapes::shows(text, password), qPrintable(exit + u": "_s + text));
            QVERIFY2(text.contains(before + u"[redacted]"_s + after), qPrintable(exit + u": "_s + text));
        }
    }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestDevTerminalRedaction)
#include "TestDevTerminalRedaction.moc"
