// A stand-in for the command-line assistant `codex`, started exactly as the application starts the real one
// ("exec -s read-only --skip-git-repo-check -C <dir> --output-last-message <file> -"). It reads the request from
// standard input to its end, records the run and answers in a scripted mode. Set by the environment:
//   FAKE_CODEX_RECORD=<file>   appends one JSON line per run: pid, argv, stdin, cwd, the mode of the -C folder
//   FAKE_CODEX_MODE=<mode>     answer (default), stdout, empty, blank, fail, hang, fenced, prose, long, echo,
//                              huge, atlimit, overlimit, stray, linger, daemon, gate
//   FAKE_CODEX_ANSWER=<text>   the text the answer mode writes (default "Fake answer.\n")
// A request containing "[[fake-codex:<mode>]]" picks its mode itself, so one test can script several requests.
// Modes: stdout prints the answer but writes no file; empty writes an empty file; blank writes white space only;
// fail echoes the request and an error to stderr and exits 2; hang starts a helper in its process group, records both
// pids and sleeps; stray does the same with a second helper that leaves the group with setsid; linger starts those
// two helpers, answers and exits; daemon starts one helper that detaches as daemons do (a fork, setsid, another fork,
// and the root folder as its working folder), records its pid, answers and exits;
// gate records its start, waits for the file "gate-<last line of the request>" beside the record, records
// {"done": pid} and echoes the request; fenced writes a draft object inside a json code fence; prose writes a plain
// sentence; long writes 5,000 characters; echo writes the request back; huge leaves a 200 MB answer (sparse, so it
// costs no disk); atlimit writes exactly 1 MiB of "x", overlimit one byte more.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void record(const QString& path, const QByteArray& input, const QString& mode, const QJsonArray& extraPids)
{
    if (path.isEmpty())
        return;
    const QStringList args = QCoreApplication::arguments();
    const int c = int(args.indexOf(QStringLiteral("-C")));
    const QString folder = c >= 0 && c + 1 < args.size() ? args[c + 1] : QString();
    const QJsonObject line { { QStringLiteral("pid"), qint64(QCoreApplication::applicationPid()) },
                             { QStringLiteral("argv"), QJsonArray::fromStringList(args.mid(1)) },
                             { QStringLiteral("stdin"), QString::fromUtf8(input) },
                             { QStringLiteral("cwd"), QDir::currentPath() },
                             { QStringLiteral("folderMode"),
                               QString::number(int(QFileInfo(folder).permissions()), 16) },
                             { QStringLiteral("mode"), mode },
                             { QStringLiteral("helpers"), extraPids } };
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

// Its end, for tests that follow how many runs are alive at once.
void recordDone(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QJsonDocument(QJsonObject { { QStringLiteral("done"), qint64(QCoreApplication::applicationPid()) } })
                       .toJson(QJsonDocument::Compact)
                   + '\n');
}

// A helper that sleeps for ten minutes: in the tool's process group, or escaped from it into a session of its own.
qint64 startHelper(bool ownSession)
{
    const pid_t helper = ::fork();
    if (helper == 0) {
        if (ownSession)
            ::setsid();
        ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return helper;
}

// A helper that sleeps for ten minutes as a daemon: the child of a process that has ended, in a session of its own,
// outside the tool's folder. Its pid comes back through a pipe.
qint64 startDaemon()
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return 0;
    const pid_t first = ::fork();
    if (first == 0) {
        ::setsid();
        const pid_t second = ::fork();
        if (second == 0) {
            ::close(pipeEnds[1]);
            [[maybe_unused]] const int moved = ::chdir("/");
            ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &second, sizeof second);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    pid_t daemon = 0;
    if (::read(pipeEnds[0], &daemon, sizeof daemon) != ssize_t(sizeof daemon))
        daemon = 0;
    ::close(pipeEnds[0]);
    ::waitpid(first, nullptr, 0);
    return daemon;
}

bool writeAnswer(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string all((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const QByteArray input = QByteArray::fromStdString(all);

    QString mode = qEnvironmentVariable("FAKE_CODEX_MODE", QStringLiteral("answer"));
    const QRegularExpressionMatch marker
        = QRegularExpression(QStringLiteral("\\[\\[fake-codex:([a-z]+)\\]\\]")).match(QString::fromUtf8(input));
    if (marker.hasMatch())
        mode = marker.captured(1);

    const QStringList args = app.arguments();
    const int o = int(args.indexOf(QStringLiteral("--output-last-message")));
    const QString answerFile = o >= 0 && o + 1 < args.size() ? args[o + 1] : QString();
    const QString recordPath = qEnvironmentVariable("FAKE_CODEX_RECORD");
    const QByteArray answer
        = qEnvironmentVariableIsSet("FAKE_CODEX_ANSWER") ? qgetenv("FAKE_CODEX_ANSWER") : QByteArray("Fake answer.\n");

    if (mode == QLatin1String("hang") || mode == QLatin1String("linger") || mode == QLatin1String("stray")) {
        QJsonArray helpers { startHelper(false) };
        if (mode != QLatin1String("hang"))
            helpers << startHelper(true);
        record(recordPath, input, mode, helpers);
        if (mode == QLatin1String("linger"))
            return writeAnswer(answerFile, answer) ? 0 : 3;
        for (;;)
            ::pause();
    }
    if (mode == QLatin1String("daemon")) {
        record(recordPath, input, mode, { startDaemon() });
        return writeAnswer(answerFile, answer) ? 0 : 3;
    }
    if (mode == QLatin1String("gate")) {
        // Opened by a file named after the request's last line, in the folder of the record.
        record(recordPath, input, mode, {});
        const QString gate = QFileInfo(recordPath)
                                 .dir()
                                 .filePath(QStringLiteral("gate-")
                                           + QString::fromUtf8(input).section(QLatin1Char('\n'), -1).trimmed());
        while (!QFileInfo::exists(gate))
            ::usleep(20000);
        recordDone(recordPath);
        return writeAnswer(answerFile, input) ? 0 : 3;
    }
    record(recordPath, input, mode, {});

    if (mode == QLatin1String("fail")) {
        // Like many tools, it echoes the request before the error.
        std::fwrite(input.constData(), 1, size_t(input.size()), stderr);
        std::fputs("\ncodex: boom, the model could not be reached\n", stderr);
        return 2;
    }
    if (mode == QLatin1String("stdout")) {
        std::fputs(answer.constData(), stdout);
        return 0;
    }
    QByteArray text = answer;
    if (mode == QLatin1String("empty"))
        text.clear();
    else if (mode == QLatin1String("blank"))
        text = " \n\t \n";
    else if (mode == QLatin1String("fenced"))
        text = "```json\n{\"draft\": \"Fenced draft.\", \"metadata\": {\"intent\": \"draft_reply\", \"tone\": \"\", "
               "\"language\": \"en\", \"confidence\": 0.8, \"used_message_labels\": [\"M1\"], \"used_note_ids\": [], "
               "\"warnings\": [], \"send_side_effect\": false}}\n```\n";
    else if (mode == QLatin1String("prose"))
        text = "Sounds good, see you on Friday.\n";
    else if (mode == QLatin1String("long"))
        text = QByteArray(5000, 'x');
    else if (mode == QLatin1String("echo"))
        text = input;
    if (mode == QLatin1String("huge")) {
        QFile file(answerFile);
        return file.open(QIODevice::WriteOnly) && file.resize(qint64(200) * 1024 * 1024) ? 0 : 3;
    }
    if (mode == QLatin1String("atlimit"))
        text = QByteArray(1024 * 1024, 'x');
    else if (mode == QLatin1String("overlimit"))
        text = QByteArray(1024 * 1024 + 1, 'x');
    if (!writeAnswer(answerFile, text))
        return 3;
    return 0;
}
