#include "platform/FfmpegAudioCapture.h"

#include <QDebug>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

namespace {
// Enough of ffmpeg's error output to say why it failed.
constexpr qint64 errorOutputLimit = 4096;

// ffmpeg's last error line says what failed ("default: No such process"), without the "[pulse @ 0x...]" tag of the
// component that wrote it.
QString readableReason(const QString& output)
{
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString last = lines.isEmpty() ? QString() : lines.constLast().trimmed();
    if (last.startsWith(QLatin1Char('[')) && last.contains(QLatin1String("] ")))
        last = last.mid(last.indexOf(QLatin1String("] ")) + 2);
    return last.trimmed();
}
} // namespace

QStringList FfmpegAudioCapture::pulseInput()
{
    return { QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("-i"), QStringLiteral("default") };
}

QStringList FfmpegAudioCapture::pulseMonitorInput()
{
    return { QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("-i"), QStringLiteral("@DEFAULT_MONITOR@") };
}

FfmpegAudioCapture::FfmpegAudioCapture(QStringList inputArguments, QString program, QObject* parent)
    : FfmpegAudioCapture(std::move(inputArguments), Format(), std::move(program), parent)
{
}

FfmpegAudioCapture::FfmpegAudioCapture(QStringList inputArguments, Format format, QString program, QObject* parent)
    : AudioCapture(parent)
    , m_input(std::move(inputArguments))
    , m_format(format)
    , m_program(std::move(program))
{
}

FfmpegAudioCapture::~FfmpegAudioCapture()
{
    // A child still running when its owner goes is not left behind.
    abort();
}

QStringList FfmpegAudioCapture::arguments(const QString& path) const
{
    QStringList args { QStringLiteral("-hide_banner"),  QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-nostats"),      QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                       QStringLiteral("-stats_period"), QStringLiteral("0.25") };
    args << m_input;
    // The caller made the file (owner-only); ffmpeg writes into it instead of asking whether to overwrite it.
    args << QStringLiteral("-vn") << QStringLiteral("-ac") << QString::number(m_format.channels)
         << QStringLiteral("-ar") << QString::number(m_format.sampleRate) << QStringLiteral("-c:a")
         << QStringLiteral("aac") << QStringLiteral("-b:a") << QString::number(m_format.bitRate) << QStringLiteral("-f")
         << QStringLiteral("mp4") << QStringLiteral("-y") << path;
    return args;
}

bool FfmpegAudioCapture::start(const QString& path)
{
    if (m_process || m_ended)
        return false;
    const QString program = QStandardPaths::findExecutable(m_program);
    if (program.isEmpty()) {
        qWarning().noquote() << "FfmpegAudioCapture.start:" << m_program << "not found";
        return false;
    }
    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments(arguments(path));
    connect(m_process, &QProcess::finished, this, &FfmpegAudioCapture::handleFinished);
    connect(m_process, &QProcess::errorOccurred, this, &FfmpegAudioCapture::handleError);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &FfmpegAudioCapture::readProgress);
    m_process->start(QIODevice::ReadWrite);
    return true;
}

double FfmpegAudioCapture::currentTime() const
{
    return m_recorded;
}

void FfmpegAudioCapture::readProgress()
{
    m_progress += m_process->readAllStandardOutput();
    // Lines of "key=value"; the time written so far is "out_time_us" ("N/A" before the first packet).
    qsizetype end;
    while ((end = m_progress.indexOf('\n')) >= 0) {
        const QByteArray line = m_progress.left(end).trimmed();
        m_progress.remove(0, end + 1);
        if (!line.startsWith("out_time_us="))
            continue;
        bool ok = false;
        const qint64 us = line.mid(int(qstrlen("out_time_us="))).toLongLong(&ok);
        if (ok && us > 0) {
            const bool first = m_recorded <= 0;
            m_recorded = double(us) / 1'000'000.0;
            if (first)
                emit recording();
        }
    }
}

void FfmpegAudioCapture::stop()
{
    if (!m_process || m_stopping || m_ended)
        return;
    m_stopping = true;
    if (m_process->state() != QProcess::Running) {
        // Not started yet: there is nothing to finish.
        abort();
        emit ended(false);
        return;
    }
    m_process->write("q");
    QPointer<QProcess> process = m_process;
    QTimer::singleShot(stopGraceMs, this, [this, process] {
        if (!process || m_ended)
            return;
        qWarning() << "FfmpegAudioCapture.stop: ffmpeg did not finish in time; terminating it";
        process->terminate();
        QTimer::singleShot(terminateGraceMs, this, [this, process] {
            if (process && !m_ended)
                process->kill();
        });
    });
}

void FfmpegAudioCapture::abort()
{
    if (!m_process || m_ended)
        return;
    m_ended = true;
    QProcess* process = std::exchange(m_process, nullptr);
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The killed child is reaped without waiting here: its process object outlives this one until it has ended.
    process->setParent(nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, &QObject::deleteLater);
    process->kill();
}

void FfmpegAudioCapture::handleFinished(int exitCode, QProcess::ExitStatus status)
{
    readProgress();
    const bool finishedCleanly = m_stopping && status == QProcess::NormalExit && exitCode == 0;
    const bool complete = finishedCleanly && m_recorded > 0;
    if (finishedCleanly && !complete) {
        qWarning() << "FfmpegAudioCapture: stopped before any sound was recorded";
    } else if (!complete) {
        const QByteArray output = m_process->readAllStandardError().left(errorOutputLimit).trimmed();
        qWarning().noquote() << "FfmpegAudioCapture: ffmpeg ended with" << exitCode
                             << (status == QProcess::CrashExit ? "(crashed)" : "") << QString::fromLocal8Bit(output);
        m_failureReason = readableReason(QString::fromLocal8Bit(output));
    }
    end(complete);
}

void FfmpegAudioCapture::handleError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    qWarning().noquote() << "FfmpegAudioCapture: cannot start" << m_program << ":" << m_process->errorString();
    m_failureReason = m_process->errorString();
    end(false);
}

void FfmpegAudioCapture::end(bool complete)
{
    if (m_ended)
        return;
    m_ended = true;
    m_process->deleteLater();
    m_process = nullptr;
    emit ended(complete);
}
