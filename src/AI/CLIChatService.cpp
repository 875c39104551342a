#include "AI/CLIChatService.h"

#include "platform/ChildProcess.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

constexpr qsizetype stderrKeptBytes = 8192;

// Per-user and not world-writable: the runtime folder when the session has one, else the temporary folder (where
// QTemporaryDir still makes the folder 0700 under an unpredictable name).
QString privateBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return runtime;
    return QDir::tempPath();
}

// One run of the tool. Owns the child, its private folder and its timer; deletes itself when the run is over.
struct CodexRun
{
    QProcess process;
    std::unique_ptr<QTemporaryDir> folder;
    QString answerFile;
    QTimer deadline;
    QByteArray stderrTail;
    QPointer<QObject> context;
    CLIChatService::AnswerDone done;
    AssistantCall call;
    bool reported = false;
    bool ended = false;

    void killGroup()
    {
        const qint64 pid = process.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
    }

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

    // The process object must outlive the child so that it is reaped; the run is deleted from the finished signal,
    // or at once when the child never started.
    void abandon()
    {
        reported = true;
        deadline.stop();
        killGroup();
    }
};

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
    const int seconds = QSettings().value(QLatin1String(timeoutSettingKey), defaultTimeoutSeconds).toInt();
    return seconds > 0 ? seconds : defaultTimeoutSeconds;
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

    auto folder = std::make_unique<QTemporaryDir>(privateBase() + QStringLiteral("/pavonet-codex-XXXXXX"));
    if (!folder->isValid())
        return reportSoon<QString>(
            context, std::move(done),
            Failure { failedText(QStringLiteral("no private working folder: ") + folder->errorString()) });
    QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    auto* run = new CodexRun;
    run->folder = std::move(folder);
    run->answerFile = run->folder->filePath(QStringLiteral("pavonet-cli-draft-")
                                            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                            + QStringLiteral(".txt"));
    run->context = context;
    run->done = std::move(done);
    run->call = call;

    QProcess& process = run->process;
    process.setProgram(*path);
    process.setArguments({ QStringLiteral("exec"), QStringLiteral("-s"), QStringLiteral("read-only"),
                           QStringLiteral("--skip-git-repo-check"), QStringLiteral("-C"), run->folder->path(),
                           QStringLiteral("--output-last-message"), run->answerFile, QStringLiteral("-") });
    process.setWorkingDirectory(run->folder->path());
    process.setStandardOutputFile(QProcess::nullDevice());
    // Its own process group lets a time-out or a cancel kill the helpers the tool starts too.
    ChildProcess::tieToApplication(process, ChildProcess::Group::Own);

    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [run] {
        run->stderrTail += run->process.readAllStandardError();
        if (run->stderrTail.size() > stderrKeptBytes)
            run->stderrTail = run->stderrTail.right(stderrKeptBytes);
    });
    QObject::connect(&process, &QProcess::errorOccurred, &process, [run](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        run->ended = true;
        // Reported from the event loop, never from inside respond(): callers store the call after it returns.
        QTimer::singleShot(0, [run, message = run->process.errorString()] {
            run->report(Failure { message });
            delete run;
        });
    });
    QObject::connect(&process, &QProcess::finished, &process, [run](int exitCode, QProcess::ExitStatus status) {
        run->ended = true;
        run->stderrTail += run->process.readAllStandardError();
        if (!run->reported) {
            const QString reason = status == QProcess::CrashExit ? QStringLiteral("killed by a signal")
                                                                 : QStringLiteral("exit %1").arg(exitCode);
            if (status != QProcess::NormalExit || exitCode != 0) {
                const QString tail = QString::fromUtf8(run->stderrTail).right(loggedStderrChars);
                qWarning().noquote()
                    << QStringLiteral("[CLIChatService] codex exec exit %1: %2").arg(exitCode).arg(tail);
                run->report(Failure { failedText(reason) });
            } else {
                QFile answer(run->answerFile);
                QString text;
                if (answer.open(QIODevice::ReadOnly))
                    text = QString::fromUtf8(answer.readAll());
                if (text.trimmed().isEmpty())
                    run->report(Failure { failedText(reason) });
                else
                    run->report(text);
            }
        }
        // Deleting the run removes the private folder with the answer file in it.
        QTimer::singleShot(0, [run] { delete run; });
    });

    run->deadline.setSingleShot(true);
    const int seconds = timeoutSeconds();
    QObject::connect(&run->deadline, &QTimer::timeout, &process, [run, seconds] {
        qWarning().noquote()
            << QStringLiteral("[CLIChatService] codex exec gave no answer within %1 s; stopped").arg(seconds);
        run->report(Failure { failedText(QStringLiteral("no answer within %1 s").arg(seconds)) });
        run->killGroup();
    });
    call.setStopHook([run] {
        if (!run->ended)
            run->abandon();
    });
    if (context) {
        // Nobody is left to read the answer: stop working on it.
        QObject::connect(context, &QObject::destroyed, &process, [run] {
            if (!run->ended)
                run->abandon();
        });
    }

    process.start(QIODevice::ReadWrite);
    if (process.state() != QProcess::NotRunning || !run->ended) {
        // Written before the child reads it: QProcess keeps it until the pipe takes it, so a large request never
        // blocks the GUI thread. Closing stdin tells the tool the request is complete.
        process.write((instructions + QStringLiteral("\n\n") + prompt).toUtf8());
        process.closeWriteChannel();
        run->deadline.start(seconds * 1000);
    }
    return call;
}
