#include "AI/CLIChatService.h"

#include "base/ScratchFolder.h"
#include "base/WorkerRead.h"
#include "platform/ChildProcess.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>
#include <memory>

namespace {

constexpr qsizetype stderrKeptBytes = 8192;
constexpr const char* folderPrefix = "pavonet-codex-";

// Per-user and not world-writable: the runtime folder when the session has one, else the temporary folder (where
// QTemporaryDir still makes the folder 0700 under an unpredictable name).
QString privateBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return runtime;
    return QDir::tempPath();
}

// The answer file as the tool left it, read on a worker. Its size is checked before it is read and the read is bounded
// too, since a helper of the tool may still be writing to it.
Result<QString> readAnswer(const QString& path)
{
    const QString noAnswer = CLIChatService::failedText(QStringLiteral("exit 0"));
    const QString tooLarge = CLIChatService::failedText(QStringLiteral("answer too large"));
    const QFileInfo info(path);
    // Anything but a regular file (a pipe would block the read) counts as no answer.
    if (!info.isFile())
        return Failure { noAnswer };
    if (info.size() > CLIChatService::maxAnswerBytes)
        return Failure { tooLarge };
    QFile answer(path);
    if (!answer.open(QIODevice::ReadOnly))
        return Failure { noAnswer };
    const QByteArray bytes = answer.read(CLIChatService::maxAnswerBytes + 1);
    if (bytes.size() > CLIChatService::maxAnswerBytes)
        return Failure { tooLarge };
    const QString text = QString::fromUtf8(bytes);
    if (text.trimmed().isEmpty())
        return Failure { noAnswer };
    return text;
}

// One request for the tool, from the call until its outcome is handed over: it waits for a free place, then owns the
// child, its private folder and its time limit, which counts from the call. Deletes itself when it is over.
struct CodexRun
{
    QProcess process;
    std::unique_ptr<ScratchFolder> folder;
    QString program;
    QByteArray request;
    QString answerFile;
    QTimer deadline;
    int seconds = 0;
    QByteArray stderrTail;
    QPointer<QObject> context;
    CLIChatService::AnswerDone done;
    AssistantCall call;
    bool reported = false;
    bool holdsPlace = false;
    bool ended = false;
    // The tool's process group, the tool's pid: its number stays reserved while a helper is left in the group, so it
    // is killed even after the tool itself has been reaped.
    pid_t groupId = 0;

    // Hands the outcome to the caller once, unless the call was cancelled or the caller is gone.
    void report(Result<QString> outcome)
    {
        if (reported)
            return;
        reported = true;
        call.clearStopHook();
        deadline.stop();
        if (call.isCancelled() || !context || !done)
            return;
        done(std::move(outcome));
    }

    // Nobody waits for the answer any more (time limit, cancel, caller gone): a waiting run leaves the queue, a
    // running one has its tool stopped. The process object must outlive the child so that it is reaped; the run is
    // deleted once the child has ended.
    void stop();
    void launch();
    void killGroup()
    {
        if (groupId > 0)
            ::kill(-groupId, SIGKILL);
        process.kill();
    }
    // The child is gone: its place goes to the next run that waits.
    void end();
};

// The runs that wait for a place, in the order they were asked for, and how many places are taken.
struct CodexQueue
{
    int running = 0;
    std::deque<CodexRun*> waiting;

    void startWaiting()
    {
        while (running < CLIChatService::maxConcurrentRuns && !waiting.empty()) {
            CodexRun* run = waiting.front();
            waiting.pop_front();
            run->launch();
        }
    }
};

// One queue for the whole process: the limit is on children of this process, whoever asks.
CodexQueue& queue()
{
    static CodexQueue runs;
    return runs;
}

void CodexRun::stop()
{
    if (ended)
        return;
    reported = true;
    deadline.stop();
    if (holdsPlace) {
        killGroup();
        return;
    }
    ended = true;
    std::erase(queue().waiting, this);
    QTimer::singleShot(0, [this] { delete this; });
}

void CodexRun::end()
{
    ended = true;
    if (holdsPlace) {
        holdsPlace = false;
        --queue().running;
        queue().startWaiting();
    }
}

void CodexRun::launch()
{
    holdsPlace = true;
    ++queue().running;
    folder = std::make_unique<ScratchFolder>(privateBase(), QLatin1String(folderPrefix));
    if (!folder->isValid()) {
        // From the event loop: launch() may run inside respond(), whose caller stores the call after it returns.
        QTimer::singleShot(0, [this] {
            end();
            report(Failure {
                CLIChatService::failedText(QStringLiteral("no private working folder: ") + folder->errorString()) });
            delete this;
        });
        return;
    }
    answerFile
        = folder->filePath(QStringLiteral("pavonet-cli-draft-")
                           + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".txt"));
    process.setProgram(program);
    process.setArguments({ QStringLiteral("exec"), QStringLiteral("-s"), QStringLiteral("read-only"),
                           QStringLiteral("--skip-git-repo-check"), QStringLiteral("-C"), folder->path(),
                           QStringLiteral("--output-last-message"), answerFile, QStringLiteral("-") });
    process.setWorkingDirectory(folder->path());
    // The folder's mark goes down to every helper the tool starts, so that the helpers that detach (setsid, a daemon
    // that leaves the folder) are still found and ended with the tool.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(ScratchFolder::markVariable), folder->path());
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    // Its own process group lets the helpers the tool starts be killed with it, whenever it ends.
    ChildProcess::tieToApplication(process, ChildProcess::Group::Own);

    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [this] {
        stderrTail += process.readAllStandardError();
        if (stderrTail.size() > stderrKeptBytes)
            stderrTail = stderrTail.right(stderrKeptBytes);
    });
    QObject::connect(&process, &QProcess::errorOccurred, &process, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        // Reported from the event loop, never from inside respond(): callers store the call after it returns.
        QTimer::singleShot(0, [this, message = process.errorString()] {
            end();
            report(Failure { message });
            delete this;
        });
    });
    QObject::connect(&process, &QProcess::finished, &process, [this](int exitCode, QProcess::ExitStatus status) {
        // Helpers left in the tool's group end with it, also after an answer.
        killGroup();
        end();
        stderrTail += process.readAllStandardError();
        if (!reported) {
            const QString reason = status == QProcess::CrashExit ? QStringLiteral("killed by a signal")
                                                                 : QStringLiteral("exit %1").arg(exitCode);
            if (status != QProcess::NormalExit || exitCode != 0) {
                const QString tail = QString::fromUtf8(stderrTail).right(CLIChatService::loggedStderrChars);
                qWarning().noquote()
                    << QStringLiteral("[CLIChatService] codex exec exit %1: %2").arg(exitCode).arg(tail);
                report(Failure { CLIChatService::failedText(reason) });
            } else {
                // The run, and with it the folder, stays until the worker has read the file; the helpers are ended
                // first, so none writes to it meanwhile.
                deadline.stop();
                runOnWorker(
                    &process,
                    [path = answerFile, folder = folder->path()] {
                        ScratchFolder::killProcessesInside(folder);
                        return readAnswer(path);
                    },
                    [this](Result<QString> answer) {
                        report(std::move(answer));
                        QTimer::singleShot(0, [this] { delete this; });
                    });
                return;
            }
        }
        // Helpers that left the tool's group end too; then deleting the run removes the private folder with the
        // answer file in it.
        runOnWorker(
            &process, [folder = folder->path()] { ScratchFolder::killProcessesInside(folder); },
            [this] { QTimer::singleShot(0, [this] { delete this; }); });
    });

    process.start(QIODevice::ReadWrite);
    if (process.state() != QProcess::NotRunning) {
        groupId = pid_t(process.processId());
        // Written before the child reads it: QProcess keeps it until the pipe takes it, so a large request never
        // blocks the GUI thread. Closing stdin tells the tool the request is complete.
        process.write(request);
        process.closeWriteChannel();
    }
}

} // namespace

QStringList CLIChatService::codexCandidates()
{
    QStringList candidates { QDir::homePath() + QStringLiteral("/.npm-global/bin/codex"),
                             QStringLiteral("/opt/homebrew/bin/codex"), QStringLiteral("/usr/local/bin/codex") };
    const QStringList path = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : path) {
        // A relative PATH entry would resolve against whatever the current folder is.
        if (QDir::isAbsolutePath(folder))
            candidates << QDir(folder).filePath(QStringLiteral("codex"));
    }
    candidates.removeDuplicates();
    return candidates;
}

std::optional<QString> CLIChatService::codexPath()
{
    for (const QString& candidate : codexCandidates()) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

int CLIChatService::timeoutSeconds()
{
    bool isNumber = false;
    const qint64 seconds = QSettings().value(QLatin1String(timeoutSettingKey)).toLongLong(&isNumber);
    if (!isNumber || seconds <= 0)
        return defaultTimeoutSeconds;
    return int(std::min<qint64>(seconds, maxTimeoutSeconds));
}

void CLIChatService::removeStaleFolders()
{
    ScratchFolder::removeStale(privateBase(), QLatin1String(folderPrefix));
}

QString CLIChatService::unavailableText()
{
    return QStringLiteral("Codex CLI not found — install the codex CLI or enable the on-device model.");
}

QString CLIChatService::failedText(const QString& reason)
{
    return QStringLiteral("Codex CLI draft failed: ") + reason;
}

AssistantCall CLIChatService::respond(const QString& instructions, const QString& prompt, QObject* context,
                                      AnswerDone done)
{
    AssistantCall call;
    const std::optional<QString> path = codexPath();
    if (!path)
        return reportSoon<QString>(context, std::move(done), Failure { unavailableText() });

    auto* run = new CodexRun;
    run->program = *path;
    run->request = (instructions + QStringLiteral("\n\n") + prompt).toUtf8();
    run->context = context;
    run->done = std::move(done);
    run->call = call;
    run->seconds = timeoutSeconds();

    run->deadline.setSingleShot(true);
    QObject::connect(&run->deadline, &QTimer::timeout, &run->process, [run] {
        qWarning().noquote()
            << QStringLiteral("[CLIChatService] codex exec gave no answer within %1 s; stopped").arg(run->seconds);
        run->report(Failure { failedText(QStringLiteral("no answer within %1 s").arg(run->seconds)) });
        run->stop();
    });
    call.setStopHook([run] { run->stop(); });
    if (context) {
        // Nobody is left to read the answer: stop working on it.
        QObject::connect(context, &QObject::destroyed, &run->process, [run] { run->stop(); });
    }
    // The time limit covers the wait for a place too, so a caller never waits longer than the setting says.
    run->deadline.start(std::chrono::seconds(run->seconds));
    queue().waiting.push_back(run);
    queue().startWaiting();
    return call;
}
