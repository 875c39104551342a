#include "terminal/JexTerminalSession.h"

#include "TestRegistry.h"
#include "base/Redaction.h"
#include "doubles/Processes.h"
#include "doubles/RequiredTool.h"
#include "doubles/ScopedEnvironment.h"
#include "doubles/ShellTyping.h"
#include "terminal/JexTermFactory.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalEmulator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
using namespace Qt::StringLiterals;

// The shell's prompt is on the cursor's row: its line editor reads (it takes the terminal before it prompts), so keys
// sent now are not echoed twice.
bool atPrompt(const LocalProcessTerminal* terminal)
{
    const TerminalEmulator& screen = terminal->emulator();
    const QString row = screen.lineText(screen.scrollbackCount() + screen.cursor().line).trimmed();
    return row.endsWith(u'$') || row.endsWith(u'#');
}

// The cursor's row up to the cursor: the prompt, when nothing is typed after it yet.
QString beforeCursor(const LocalProcessTerminal* terminal)
{
    const TerminalEmulator& screen = terminal->emulator();
    const QString row = screen.lineText(screen.scrollbackCount() + screen.cursor().line);
    return row.leftJustified(screen.cursor().col, u' ', true);
}

// A command line that prints "waiting-42", waits until `file` exists, then runs `then`: keys typed meanwhile are typed
// ahead of `then`.
QString waitingFor(const QString& file, const QString& then)
{
    return u"echo waiting-$((6*7)); until [ -e '"_s + file + u"' ]; do sleep 0.05; done; "_s + then + u"\r"_s;
}

// Makes `file`, so the command waiting for it goes on.
bool touch(const QString& file)
{
    QFile made(file);
    return made.open(QIODevice::WriteOnly);
}

// Runs a system tool as this (root) process; its output when it fails.
std::optional<QString> runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(TestWait::timeoutMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return program + u": "_s + QString::fromLocal8Bit(tool.readAll());
    return std::nullopt;
}

// A throwaway account whose sudo asks for its password before it runs /usr/bin/true as nobody, and nothing more.
// Made again over what an interrupted run left; undone by remove().
struct SudoUser
{
    static constexpr auto name = "pavonet-typeahead";
    static inline const QString sudoers = u"/etc/sudoers.d/pavonet-typeahead"_s;
    QString password;

    // Why it cannot be made; none when it was.
    std::optional<QString> make()
    {
        if (::geteuid() != 0)
            return u"making a sudo user takes root"_s;
        for (const QString& tool : { u"sudo"_s, u"su"_s, u"useradd"_s, u"userdel"_s, u"chpasswd"_s, u"visudo"_s }) {
            if (QStandardPaths::findExecutable(tool, { u"/usr/sbin"_s, u"/usr/bin"_s, u"/sbin"_s, u"/bin"_s })
                    .isEmpty())
                return tool + u" is not installed (scripts/install-deps --tests)"_s;
        }
        const QString user = QString::fromLatin1(name);
        const bool exists = !runTool(u"id"_s, { user });
        if (!exists) {
            if (const auto failed = runTool(
                    u"useradd"_s,
                    { u"--no-create-home"_s, u"--home-dir"_s, u"/nonexistent"_s, u"--shell"_s, u"/bin/bash"_s, user }))
                return failed;
        }
        QRandomGenerator generator(65);
        const QString letters = u"abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"_s;
        for (int i = 0; i < 18; ++i)
            password += letters.at(generator.bounded(int(letters.size())));
        if (const auto failed = runTool(u"chpasswd"_s, {}, (user + u":"_s + password + u"\n"_s).toUtf8()))
            return failed;
        // Checked before it is put in place: a broken file there would stop sudo for everyone.
        QTemporaryDir folder;
        const QString draft = folder.filePath(u"sudoers"_s);
        QFile file(draft);
        if (!file.open(QIODevice::WriteOnly))
            return file.errorString();
        file.write(
            (u"Defaults:%1 !lecture, timestamp_timeout=0\n%1 ALL=(nobody) /usr/bin/true\n"_s.arg(user)).toUtf8());
        file.close();
        if (const auto failed = runTool(u"visudo"_s, { u"-cqf"_s, draft }))
            return failed;
        QFile::remove(sudoers);
        if (!QFile::copy(draft, sudoers) || !QFile::setPermissions(sudoers, QFile::ReadOwner | QFile::ReadGroup))
            return u"could not write "_s + sudoers;
        return std::nullopt;
    }

    static void remove()
    {
        const QString user = QString::fromLatin1(name);
        QFile::remove(sudoers);
        QFile::remove(u"/run/sudo/ts/"_s + user);
        QFile::remove(u"/var/lib/sudo/lectured/"_s + user);
        if (!runTool(u"id"_s, { user }))
            (void)runTool(u"userdel"_s, { u"--force"_s, user });
    }
};
} // namespace

class TestJexTerminalSession final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        m_environment.set(JexTermFactory::shellVariable, "/bin/bash");
    }

    void viewIsBuiltOnceAndTypesTheCommandOnce()
    {
        JexTerminalSession session(u"local · shell 1"_s, std::nullopt, u"local"_s, u"~"_s, u"printf 'x%sy\\n' 42"_s);
        QVERIFY(!session.handle().term);
        LocalProcessTerminal* terminal = session.view();
        QCOMPARE(session.view(), terminal);
        QCOMPARE(session.handle().term.data(), terminal);
        QVERIFY(terminal->isRunning());
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"x42y"_s));
        // Give a second typing every chance to show, then count.
        terminal->sendText(u"echo marker-$((1+1))\n"_s);
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"marker-2"_s));
        QCOMPARE(terminal->emulator().screenText().count(u"x42y"_s), 1);
        QVERIFY(session.transcript().snapshot(5000).contains(u"x42y"_s));
    }

    void blankCommandIsNotTyped()
    {
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), u" \n\t "_s);
        LocalProcessTerminal* terminal = session.view();
        terminal->sendText(u"echo ready-$((2+3))\n"_s);
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"ready-5"_s));
        QVERIFY(!session.transcript().snapshot(5000).contains(u"\t"_s));
    }

    void terminateEndsTheShellAndViewStartsAnother()
    {
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), u"echo started-$((3*3))"_s);
        LocalProcessTerminal* first = session.view();
        QTRY_VERIFY(first->emulator().screenText().contains(u"started-9"_s));
        const qint64 firstPid = first->pid();
        session.terminate();
        QVERIFY(!session.handle().term);
        QTRY_VERIFY_WITH_TIMEOUT(processGone(firstPid), TestWait::timeoutMs);
        LocalProcessTerminal* second = session.view();
        QVERIFY(second->pid() != firstPid);
        QTRY_VERIFY(second->emulator().screenText().contains(u"started-9"_s));
    }

    void destroyedSessionLeavesNoShell()
    {
        qint64 pid = 0;
        {
            JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
            pid = session.view()->pid();
            QVERIFY(!processGone(pid));
        }
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), TestWait::timeoutMs);
    }

    // The record holds the lines as the screen shows them: keys come back once, through the echo, so a typed token is
    // whole and masked; what a prompt does not echo (read -s, a raw-mode reader) is never recorded.
    void transcriptHoldsWhatWasShownNeverTheKeys()
    {
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        LocalProcessTerminal* terminal = session.view();
        const auto typeKeys = [terminal](const QString& keys) {
            for (const QChar key : keys)
                terminal->sendText(QString(key));
        };
        const auto transcript = [&session] { return session.transcript().snapshot(24000); };
        const QString token = u"ghp_R8x2Lq9ZtY4mW7vB3nK6pH1sD5fG0jC2aE8u"_s;

        // Keys typed before the line editor runs are echoed by the terminal and again by the editor: wait for it.
        typeKeys(u"echo ready-$((2+5))\r"_s);
        QTRY_VERIFY(transcript().contains(u"ready-7"_s));
        typeKeys(u"export GITHUB_TOKEN="_s + token + u"\r"_s);
        typeKeys(u"echo typed-$((40+2))\r"_s);
        QTRY_VERIFY(transcript().contains(u"typed-42"_s));
        QCOMPARE(transcript().count(u"export GITHUB_TOKEN="_s + token), 1);
        QVERIFY2(!transcript().contains(u"eexxpp"_s), qPrintable(transcript()));
        QVERIFY(!Redaction::redactSensitive(transcript()).contains(u"R8x2Lq9ZtY4m"_s));
        // A line longer than the terminal is wide comes back wrapped by the line editor, and is recorded whole.
        terminal->resize(24, 40);
        typeKeys(u"echo cols-$(tput cols)\r"_s);
        // Keys typed before the prompt is back are echoed by the terminal and drawn again by the editor, which on a
        // busy machine can leave part of a wrapped row blank on the screen: type at the prompt, as a person does.
        QTRY_VERIFY(transcript().contains(u"cols-40"_s) && atPrompt(terminal));
        const QString key = u"sk-proj-Xq7Lm2Np9Rt4Vw6Xy8Ab1Cd3Ef5Gh7Ij9Kl0Mn2Op4QrZq8Lm3Np5Rt7Vw9Xy1Ab4Cd6"_s;
        // At a person's pace: the editor wraps as each key arrives, with a space and a lone CR at the edge.
        for (const QChar c : u"true "_s + key + u"; echo wrapped-$((6*7))\r"_s) {
            terminal->sendText(QString(c));
            QTest::qWait(3);
        }
        QTRY_VERIFY(transcript().contains(u"wrapped-42"_s));
        QVERIFY2(transcript().contains(key), qPrintable(transcript()));
        QVERIFY(!Redaction::redactSensitive(transcript()).contains(u"Xq7Lm2Np9Rt4"_s));
        terminal->resize(24, 100);

        // A program that reads in raw mode without echo.
        typeKeys(u"stty raw -echo; echo raw-$((3*3)); head -c 9 >/dev/null; stty sane; echo raw-done-$((1+1))\r"_s);
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"raw-9"_s));
        typeKeys(u"S3cretRaw"_s);
        QTRY_VERIFY(transcript().contains(u"raw-done-2"_s));
        // A window title is no text of the screen.
        typeKeys(u"printf '\\033]0;%s\\007' \"oot@vm: $((6*7))\"; echo titled-$((5*5))\r"_s);
        QTRY_VERIFY(transcript().contains(u"titled-25"_s));
        QCOMPARE(terminal->title(), u"oot@vm: 42"_s);

        const QString record = transcript();
        QVERIFY2(!record.contains(u"S3cretRaw"_s), qPrintable(record));
        QVERIFY2(!record.contains(u"@vm: 42"_s), qPrintable(record));
    }

    // A value typed first and its name put in front of it after Home reads as one line, and every window the exits
    // take is masked before it is cut, so none starts inside a password.
    void editedCommandLineIsRecordedWholeAndMasked()
    {
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        LocalProcessTerminal* terminal = session.view();
        const auto typeKeys = [terminal](const QString& keys) {
            for (const QChar key : keys)
                terminal->sendText(QString(key));
        };
        const auto transcript = [&session] { return session.transcript().snapshot(24000); };
        typeKeys(u"echo ready-$((2+5))\r"_s);
        QTRY_VERIFY(transcript().contains(u"ready-7"_s) && atPrompt(terminal));

        // Ctrl+A is Home in the line editor, Ctrl+E is End.
        typeKeys(u"Pw9xQ7vLm2Rt\u0001export DB_PASSWORD=\u0005; echo set-$((3*4))\r"_s);
        QTRY_VERIFY(transcript().contains(u"set-12"_s) && atPrompt(terminal));
        typeKeys(u"false mysql -u root -pSup3rS3cret123 app; echo after-$((6+1))\r"_s);
        QTRY_VERIFY(transcript().contains(u"after-7"_s));
        const QString record = transcript();
        QVERIFY2(record.contains(u"export DB_PASSWORD=Pw9xQ7vLm2Rt; echo set-$((3*4))"_s), qPrintable(record));
        QCOMPARE(record.count(u"Pw9xQ7vLm2Rt"_s), 1);
        const QString masked = session.transcript().maskedSnapshot(24000);
        QVERIFY2(!masked.contains(u"Pw9xQ7vLm2Rt"_s) && !masked.contains(u"Sup3rS3cret"_s), qPrintable(masked));

        // A window of this size taken raw would start with the bare value, after "-p" or "DB_PASSWORD=".
        for (const QString& value : { u"Sup3rS3cret123"_s, u"Pw9xQ7vLm2Rt"_s }) {
            const int characters = int(record.size() - record.lastIndexOf(value));
            const QString window = session.transcript().maskedSnapshot(characters);
            QVERIFY2(!window.contains(u"Sup3rS3cret"_s) && !window.contains(u"Pw9xQ7vLm2Rt"_s), qPrintable(window));
            QVERIFY2(window.endsWith(u"after-7"_s) || window.contains(u"after-7\n"_s), qPrintable(window));
        }
    }

    // A password typed ahead of its prompt, while the terminal still echoed it, leaves the record once the prompt turns
    // echo off, where its echo stands: the same text in the program's output stays. The command waits for the test
    // before it asks, so the keys surely come first.
    void passwordTypedAheadOfItsPromptIsNotKept_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("a password") << u"hunter2Typed"_s;
        QTest::newRow("one the output holds too") << u"42"_s;
    }

    void passwordTypedAheadOfItsPromptIsNotKept()
    {
        QFETCH(QString, password);
        QTemporaryDir folder;
        const QString go = folder.filePath(u"go"_s);
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        LocalProcessTerminal* terminal = session.view();
        const auto transcript = [&session] { return session.transcript().snapshot(24000); };
        terminal->sendText(u"echo ready-$((2+5))\r"_s);
        QTRY_VERIFY(transcript().contains(u"ready-7"_s) && atPrompt(terminal));

        terminal->sendText(waitingFor(go, u"read -s -p 'Password: ' secret; echo \"len=${#secret}\""_s));
        QTRY_VERIFY(transcript().contains(u"waiting-42"_s));
        // The shell's loop has the terminal, and the line discipline echoes what is typed now.
        QVERIFY(typeLikeAPerson(*terminal, password));
        QVERIFY(touch(go));
        QTRY_VERIFY2_WITH_TIMEOUT(terminal->inputHidden(), qPrintable(terminal->emulator().screenText()),
                                  TestWait::timeoutMs);
        terminal->sendText(u"\r"_s);
        const QString answered = u"len=%1"_s.arg(password.size());
        QTRY_VERIFY(transcript().contains(answered));
        const QString record = transcript();
        QVERIFY2(record.contains(u"\nwaiting-42\nPassword: "_s + answered), qPrintable(record));
        QVERIFY2(record.count(password) == (password == u"42"_s ? 1 : 0), qPrintable(record));
    }

    // A password typed with its Enter ahead of read's prompt is read at once, so what the command prints next lands on
    // the prompt's row in the same read ("Password: done"): it leaves the record by the prompt's words all the same.
    void passwordTypedAheadOfAPromptFollowedOnItsRowIsNotKept()
    {
        QTemporaryDir folder;
        const QString go = folder.filePath(u"go"_s);
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        LocalProcessTerminal* terminal = session.view();
        const auto transcript = [&session] { return session.transcript().snapshot(24000); };
        terminal->sendText(u"echo ready-$((2+5))\r"_s);
        QTRY_VERIFY(transcript().contains(u"ready-7"_s) && atPrompt(terminal));

        terminal->sendText(waitingFor(go, u"read -s -p 'Password: ' P; echo done-$((2*4))"_s));
        QTRY_VERIFY(transcript().contains(u"waiting-42"_s));
        QVERIFY(typeLikeAPerson(*terminal, u"hunter2Ahead\r"_s));
        QVERIFY(touch(go));
        QTRY_VERIFY_WITH_TIMEOUT(transcript().contains(u"done-8"_s) && atPrompt(terminal), TestWait::timeoutMs);

        const QString record = transcript();
        QVERIFY2(!record.contains(u"hunter2Ahead"_s), qPrintable(record));
        QVERIFY2(record.contains(u"Password: done-8"_s), qPrintable(record));
    }

    // A password typed with its Enter while sudo was still starting: sudo reads it at once, so echo is off for no
    // moment the terminal sees, and the line discipline had echoed it. It leaves the record by the prompt's words. The
    // commands typed before, in a shell that su started inside the first one, stay.
    void passwordTypedAheadOfSudoIsNotKept()
    {
        SudoUser user;
        const auto removed = qScopeGuard([] { SudoUser::remove(); });
        if (const std::optional<QString> why = user.make())
            PAVONET_SKIP_WITHOUT_TOOL(qPrintable(u"no sudo user for the test: "_s + *why));
        QTemporaryDir folder;
        QVERIFY(QFile::setPermissions(folder.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther));
        const QString go = folder.filePath(u"go"_s);

        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        LocalProcessTerminal* terminal = session.view();
        const auto transcript = [&session] { return session.transcript().snapshot(24000); };
        const auto cursorRow = [terminal] {
            const TerminalEmulator& screen = terminal->emulator();
            return screen.lineText(screen.scrollbackCount() + screen.cursor().line).trimmed();
        };
        terminal->sendText(u"echo ready-$((2+5))\r"_s);
        QTRY_VERIFY(transcript().contains(u"ready-7"_s) && atPrompt(terminal));
        terminal->sendText(u"su - "_s + QString::fromLatin1(SudoUser::name) + u"\r"_s);
        // Its own prompt, a user's, not root's.
        QTRY_VERIFY2(cursorRow().endsWith(u'$'), qPrintable(terminal->emulator().screenText()));
        terminal->sendText(u"echo nested-$((6*7)) $(id -un)\r"_s);
        QTRY_VERIFY(transcript().contains(u"nested-42 pavonet-typeahead"_s) && atPrompt(terminal));

        terminal->sendText(waitingFor(go, u"sudo -u nobody /usr/bin/true && echo sudo-ok-$((2*3))"_s));
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"waiting-42"_s));
        QVERIFY(typeLikeAPerson(*terminal, user.password + u"\r"_s));
        QVERIFY(touch(go));
        QTRY_VERIFY2_WITH_TIMEOUT(transcript().contains(u"sudo-ok-6"_s), qPrintable(transcript()), TestWait::timeoutMs);

        const QString record = transcript();
        QVERIFY2(!record.contains(user.password), qPrintable(record));
        QVERIFY2(record.contains(u"[sudo] password for pavonet-typeahead:"_s), qPrintable(record));
        QVERIFY2(record.contains(u"echo nested-$((6*7)) $(id -un)\nnested-42 pavonet-typeahead"_s), qPrintable(record));
        // Out of the nested shell before its account goes.
        terminal->sendText(u"exit\r"_s);
        QTRY_VERIFY(cursorRow().endsWith(u'#'));
    }

    // Inside a session that keeps the terminal raw while its far side echoes (script runs a shell in a terminal of its
    // own, as ssh does on the remote host), every Enter reaches the far side at once. A password typed ahead of the
    // far prompt (which, as sudo does, ends its line once it has read it) leaves the record by the prompt's words;
    // commands typed at the far prompt, and a line typed ahead that no password prompt follows, stay.
    void passwordTypedAheadOfAFarPromptIsNotKept()
    {
        if (QStandardPaths::findExecutable(u"script"_s).isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL("script is not installed (bsdutils)");
        QTemporaryDir folder;
        const QString go = folder.filePath(u"go"_s);
        const QString ready = folder.filePath(u"ready"_s);
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        LocalProcessTerminal* terminal = session.view();
        const auto transcript = [&session] { return session.transcript().snapshot(24000); };
        terminal->sendText(u"echo ready-$((2+5))\r"_s);
        QTRY_VERIFY(transcript().contains(u"ready-7"_s) && atPrompt(terminal));
        terminal->sendText(u"script -qfc 'bash --norc --noprofile' /dev/null\r"_s);
        terminal->sendText(u"echo far-$((6*7))\r"_s);
        QTRY_VERIFY_WITH_TIMEOUT(transcript().contains(u"far-42"_s) && atPrompt(terminal), TestWait::timeoutMs);

        // Typed ahead of a command that prints no password prompt: it runs, and its line stays.
        terminal->sendText(waitingFor(ready, u"echo slow-$((1+1))"_s));
        QTRY_VERIFY(transcript().contains(u"waiting-42"_s));
        QVERIFY(typeLikeAPerson(*terminal, u"echo ahead-$((3*3))\r"_s));
        QVERIFY(touch(ready));
        QTRY_VERIFY(transcript().contains(u"ahead-9"_s) && atPrompt(terminal));

        terminal->sendText(waitingFor(go, u"read -rs -p 'Password: ' secret; echo; echo \"len=${#secret}\""_s));
        QTRY_VERIFY(transcript().count(u"waiting-42"_s) == 2);
        // The far side's loop has its terminal, and its line discipline echoes what is typed now.
        QVERIFY(typeLikeAPerson(*terminal, u"hunter2Typed\r"_s));
        QVERIFY(touch(go));
        QTRY_VERIFY_WITH_TIMEOUT(transcript().contains(u"len=12"_s), TestWait::timeoutMs);

        const QString record = transcript();
        QVERIFY2(!record.contains(u"hunter2Typed"_s), qPrintable(record));
        QVERIFY2(record.contains(u"Password: "_s), qPrintable(record));
        QVERIFY2(record.contains(u"echo ahead-$((3*3))\nahead-9"_s), qPrintable(record));
        QVERIFY2(record.contains(u"echo waiting-$((6*7)); until [ -e '"_s + go), qPrintable(record));
        terminal->sendText(u"exit\r"_s);
    }

    // A line typed at the shell's prompt, key by key as a person types, is its command line and stays whole in the
    // record, words of a password prompt in it or not ("password":, password:=, --password= before https:). So also at
    // the far side's prompt inside a session that keeps the terminal raw, as ssh does, whose line editor is not seen.
    void typedCommandLineStaysWhole_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("hereDocument");
        QTest::addColumn<bool>("far");
        const QList<std::tuple<const char*, QString, bool>> lines {
            { "curl with JSON",
              u"curl -s https://api.example.com/login -d '{\"username\":\"al\",\"password\":\"CurlJs0nPw7\"}'"_s,
              false },
            { "YAML appended", u"echo '  password: Y4mlAppendPw' >> values.yaml"_s, false },
            { "here-document line", u"  password: HereD0cPw55"_s, true },
            { "httpie", u"http POST api.example.com/login username=al password:=Htt9ieSecret"_s, false },
            { "wget", u"wget --password=W9etPass https://files.example.com/a"_s, false },
            { "grep, no secret", u"grep -rn 'password:' config/ | head"_s, false },
        };
        for (const bool far : { false, true }) {
            for (const auto& [name, line, hereDocument] : lines)
                QTest::newRow(qPrintable(QString::fromLatin1(name) + (far ? u" inside script"_s : u" at bash"_s)))
                    << line << hereDocument << far;
        }
    }

    void typedCommandLineStaysWhole()
    {
        QFETCH(QString, line);
        QFETCH(bool, hereDocument);
        QFETCH(bool, far);
        if (far && QStandardPaths::findExecutable(u"script"_s).isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL("script is not installed (bsdutils)");
        // Nothing typed here may reach a host: the shell finds no program but its own commands.
        QVERIFY(QDir(m_home.path()).mkpath(u"no-programs"_s));
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        LocalProcessTerminal* terminal = session.view();
        const auto transcript = [&session] { return session.transcript().snapshot(24000); };
        QTRY_VERIFY(atPrompt(terminal));
        if (far) {
            QVERIFY(typeLikeAPerson(*terminal, u"script -qfc 'bash --norc --noprofile' /dev/null\r"_s));
            QTRY_VERIFY(atPrompt(terminal));
        }
        QVERIFY(typeLikeAPerson(*terminal, u"PATH="_s + m_home.filePath(u"no-programs"_s) + u"\r"_s));
        QTRY_VERIFY(atPrompt(terminal));

        QString prompt = beforeCursor(terminal);
        if (hereDocument) {
            QVERIFY(typeLikeAPerson(*terminal, u"cat <<'EOF'\r"_s));
            QTRY_COMPARE(beforeCursor(terminal), u"> "_s);
            prompt = beforeCursor(terminal);
        }
        QVERIFY(typeLikeAPerson(*terminal, line + u"\r"_s));
        if (hereDocument) {
            QTRY_COMPARE(beforeCursor(terminal), u"> "_s);
            QVERIFY(typeLikeAPerson(*terminal, u"EOF\r"_s));
        }
        QTRY_VERIFY(atPrompt(terminal));
        QVERIFY(typeLikeAPerson(*terminal, u"echo done-$((6*7))\r"_s));
        QTRY_VERIFY(transcript().contains(u"\ndone-42"_s));
        QVERIFY2(transcript().split(u'\n').contains(prompt + line), qPrintable(transcript()));
    }

    void childSeesTheTerminalSize()
    {
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        LocalProcessTerminal* terminal = session.view();
        terminal->resize(33, 121);
        terminal->sendText(u"stty size\n"_s);
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"33 121"_s));
    }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestJexTerminalSession)
#include "TestJexTerminalSession.moc"
