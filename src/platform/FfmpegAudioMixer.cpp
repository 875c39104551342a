#include "platform/FfmpegAudioMixer.h"

#include <QDebug>
#include <QStandardPaths>
#include <QTimer>

namespace {
constexpr qint64 errorOutputLimit = 2048;
} // namespace

FfmpegAudioMixer::FfmpegAudioMixer(QString program, QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
{
}

FfmpegAudioMixer::~FfmpegAudioMixer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QStringList FfmpegAudioMixer::arguments(const QStringList& inputs, const QString& output) const
{
    QStringList args { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-nostdin") };
    for (const QString& input : inputs)
        args << QStringLiteral("-i") << input;
    // Each input at its own level (no halving by amix), as long as the longest one.
    args << QStringLiteral("-filter_complex")
         << QStringLiteral("amix=inputs=%1:duration=longest:normalize=0").arg(inputs.size()) << QStringLiteral("-vn")
         << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-ar") << QStringLiteral("44100")
         << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-f") << QStringLiteral("mp4")
         << QStringLiteral("-y") << output;
    return args;
}

void FfmpegAudioMixer::mix(const QStringList& inputs, const QString& output)
{
    if (m_process || m_ended)
        return;
    const QString program = QStandardPaths::findExecutable(m_program);
    if (program.isEmpty()) {
        // Reported on the next turn, like every other outcome.
        QTimer::singleShot(0, this, [this] { end(QStringLiteral("%1 is not installed.").arg(m_program)); });
        return;
    }
    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments(arguments(inputs, output));
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && exitCode == 0)
            return end(QString());
        const QByteArray errors = m_process->readAllStandardError().left(errorOutputLimit).trimmed();
        qWarning().noquote() << "FfmpegAudioMixer: ffmpeg ended with" << exitCode << QString::fromLocal8Bit(errors);
        end(QStringLiteral("Mixing the recording failed (ffmpeg exit %1).").arg(exitCode));
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(QStringLiteral("Mixing the recording failed: %1").arg(m_process->errorString()));
    });
    m_process->start();
}

void FfmpegAudioMixer::end(const QString& error)
{
    if (m_ended)
        return;
    m_ended = true;
    emit finished(error);
}
