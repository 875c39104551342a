// A stand-in for the engine runtime, started with the real engine command line through PAVONET_NODE.
//
// It appends one JSON object per line to the file named by FAKE_ENGINE_RECORD: its launch (pid, argv, working folder,
// environment), every command line read on standard input, and every SIGTERM. It then runs the scenario named by
// FAKE_ENGINE_SCENARIO, or else the file "<script>.scenario" next to the script it was given, one step per line:
//
//   write <bytes>      one write(2) of the bytes, with \n \r \t \\ and \xHH escapes
//   stderr <bytes>     the same on standard error, as a runtime that rejects its command line does
//   event <json>       one write of "@@PAVONET@@" + json + "\n"
//   pause <ms>         wait, still answering commands
//   wait-command <cmd> wait until a command of that name has arrived
//   ack <mode>         how "send" with a draftId is answered: sent (default), placed, failed, failed-bare, none
//   echo-sends         from now on every "send" that goes out is reported back as a real engine reports it: an
//                      outbound "message" in its chat, then "msgStatus" 2 (on the server) and 3 (delivered)
//   ignore-sigterm     from now on SIGTERM is recorded and ignored
//   exit <code>        end with that exit code
//   kill-self          end by SIGKILL, as a crash does
//
// After the last step it keeps answering commands until SIGTERM arrives (a closed input does not end it). Answers:
// "send" with a draftId and "draft" get a "sendAck"; "downloadMedia" gets "media" requested and success; "fetchAvatar"
// an "avatar". The files those name lie in "Pavonet/media/fake/" of the XDG data folder (never written).

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace {
volatile sig_atomic_t termRequested = 0;
bool ignoreTerm = false;
QString recordPath;
QByteArray ackMode = "sent";
bool echoSends = false;
QByteArray input;
bool inputClosed = false;
QList<QByteArray> receivedCommands;
int acks = 0;

void onTerm(int)
{
    termRequested = 1;
}

void writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void record(QJsonObject entry)
{
    entry.insert(QStringLiteral("pid"), qint64(::getpid()));
    QFile file(recordPath);
    if (recordPath.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

void event(const QJsonObject& object)
{
    writeAll("fake-engine: @@PAVONET@@" + QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

// Where a real engine keeps what it downloads: inside the application's data folder, which it shares.
QString mediaFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Pavonet/media/fake/");
}

QByteArray unescape(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char next = text.at(++i);
        switch (next) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
            break;
        default:
            out += next;
        }
    }
    return out;
}

void echoSend(const QJsonObject& command, const QString& providerMsgId)
{
    event({ { QStringLiteral("type"), QStringLiteral("message") },
            { QStringLiteral("convExternalId"), command.value(QStringLiteral("chatId")) },
            { QStringLiteral("body"), command.value(QStringLiteral("text")) },
            { QStringLiteral("providerMsgId"), providerMsgId },
            { QStringLiteral("direction"), QStringLiteral("OUT") },
            { QStringLiteral("ts"), QDateTime::currentMSecsSinceEpoch() } });
    for (const int status : { 2, 3 }) {
        event({ { QStringLiteral("type"), QStringLiteral("msgStatus") },
                { QStringLiteral("providerMsgId"), providerMsgId },
                { QStringLiteral("status"), status } });
    }
}

void answer(const QJsonObject& command)
{
    const QString cmd = command.value(QStringLiteral("cmd")).toString();
    if (cmd == QStringLiteral("send") && !command.contains(QStringLiteral("draftId"))) {
        if (echoSends)
            echoSend(command, QStringLiteral("FAKE%1").arg(++acks));
    } else if (cmd == QStringLiteral("send") || cmd == QStringLiteral("draft")) {
        const QByteArray mode = cmd == QStringLiteral("draft") ? QByteArray("placed") : ackMode;
        if (mode == "none")
            return;
        QJsonObject ack { { QStringLiteral("type"), QStringLiteral("sendAck") },
                          { QStringLiteral("draftId"), command.value(QStringLiteral("draftId")) } };
        if (mode == "sent" || mode == "placed") {
            const QString providerMsgId = QStringLiteral("FAKE%1").arg(++acks);
            if (echoSends && mode == "sent")
                echoSend(command, providerMsgId);
            ack.insert(QStringLiteral("status"), QString::fromLatin1(mode));
            ack.insert(QStringLiteral("providerMsgId"), providerMsgId);
        } else {
            ack.insert(QStringLiteral("status"), QStringLiteral("failed"));
            if (mode == "failed")
                ack.insert(QStringLiteral("error"), QStringLiteral("fake engine refused the send"));
        }
        event(ack);
    } else if (cmd == QStringLiteral("downloadMedia")) {
        const QString id = command.value(QStringLiteral("messageId")).toString();
        event({ { QStringLiteral("type"), QStringLiteral("media") },
                { QStringLiteral("providerMsgId"), id },
                { QStringLiteral("state"), QStringLiteral("requested") } });
        event({ { QStringLiteral("type"), QStringLiteral("media") },
                { QStringLiteral("providerMsgId"), id },
                { QStringLiteral("state"), QStringLiteral("success") },
                { QStringLiteral("mediaType"), QStringLiteral("image") },
                { QStringLiteral("mediaPath"), mediaFolder() + id } });
    } else if (cmd == QStringLiteral("fetchAvatar")) {
        const QString jid = command.value(QStringLiteral("jid")).toString();
        event(
            { { QStringLiteral("type"), QStringLiteral("avatar") },
              { QStringLiteral("jid"), jid },
              { QStringLiteral("path"), mediaFolder() + QStringLiteral("avatars/") + jid + QStringLiteral(".jpg") } });
    }
}

void handleTerm()
{
    if (!termRequested)
        return;
    termRequested = 0;
    record({ { QStringLiteral("kind"), QStringLiteral("sigterm") }, { QStringLiteral("ignored"), ignoreTerm } });
    if (!ignoreTerm)
        ::_exit(0);
}

// Serves standard input for up to `ms` milliseconds (forever when negative), or until `until` returns true.
template<class Until> void serve(int ms, Until until)
{
    qint64 left = ms;
    while (!until()) {
        handleTerm();
        if (ms >= 0 && left <= 0)
            return;
        const int slice = ms >= 0 ? int(std::min<qint64>(left, 50)) : 50;
        pollfd fd { STDIN_FILENO, POLLIN, 0 };
        const int ready = ::poll(&fd, inputClosed ? 0 : 1, slice);
        left -= slice;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Like a real engine, it goes on without input; only a signal ends it.
            record({ { QStringLiteral("kind"), QStringLiteral("eof") } });
            inputClosed = true;
            continue;
        }
        input.append(buffer, n);
        for (qsizetype end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
            const QByteArray line = input.left(end);
            input.remove(0, end + 1);
            record({ { QStringLiteral("kind"), QStringLiteral("command") },
                     { QStringLiteral("line"), QString::fromUtf8(line) } });
            const QJsonObject command = QJsonDocument::fromJson(line).object();
            receivedCommands << command.value(QStringLiteral("cmd")).toString().toUtf8();
            answer(command);
        }
    }
}

void runStep(const QByteArray& step)
{
    const qsizetype space = step.indexOf(' ');
    const QByteArray verb = space < 0 ? step : step.left(space);
    const QByteArray argument = space < 0 ? QByteArray() : step.mid(space + 1);
    if (verb == "write") {
        writeAll(unescape(argument));
    } else if (verb == "stderr") {
        const QByteArray bytes = unescape(argument);
        if (::write(STDERR_FILENO, bytes.constData(), size_t(bytes.size())) < 0)
            ::_exit(5);
    } else if (verb == "event") {
        writeAll("@@PAVONET@@" + argument + '\n');
    } else if (verb == "pause") {
        serve(argument.toInt(), [] { return false; });
    } else if (verb == "wait-command") {
        serve(-1, [&] { return receivedCommands.contains(argument); });
    } else if (verb == "ack") {
        ackMode = argument;
    } else if (verb == "echo-sends") {
        echoSends = true;
    } else if (verb == "ignore-sigterm") {
        ignoreTerm = true;
    } else if (verb == "exit") {
        record({ { QStringLiteral("kind"), QStringLiteral("exit") }, { QStringLiteral("code"), argument.toInt() } });
        ::_exit(argument.toInt());
    } else if (verb == "kill-self") {
        ::raise(SIGKILL);
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    struct sigaction action = {};
    action.sa_handler = onTerm;
    ::sigaction(SIGTERM, &action, nullptr);

    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    recordPath = env.value(QStringLiteral("FAKE_ENGINE_RECORD"));
    QJsonObject environment;
    for (const QString& name : env.keys())
        environment.insert(name, env.value(name));
    QJsonArray arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    record({ { QStringLiteral("kind"), QStringLiteral("launch") },
             { QStringLiteral("argv"), arguments },
             { QStringLiteral("cwd"), QDir::currentPath() },
             { QStringLiteral("env"), environment } });

    QString scenarioPath = env.value(QStringLiteral("FAKE_ENGINE_SCENARIO"));
    if (scenarioPath.isEmpty() && argc > 1)
        scenarioPath = QString::fromLocal8Bit(argv[argc - 1]) + QStringLiteral(".scenario");
    QFile scenario(scenarioPath);
    if (scenario.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : scenario.readAll().split('\n')) {
            const QByteArray step = raw.trimmed();
            if (!step.isEmpty() && !step.startsWith('#'))
                runStep(step);
            handleTerm();
        }
    }
    serve(-1, [] { return false; });
    return 0;
}
