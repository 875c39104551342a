#include "platform/PocketsphinxSpeechRecognizer.h"

#include "base/ScratchFolder.h"
#include "platform/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <memory>
#include <vector>

#include <pocketsphinx.h>

namespace {

constexpr int convertTimeoutMs = 10 * 60 * 1000;
constexpr const char* scratchPrefix = "pavonet-speech-";
constexpr int pollMs = 100;
// 0.128 s of audio per block: cancellation and progress are seen at least this often.
constexpr qint64 blockSamples = 2048;

QString normalized(const char* hypothesis)
{
    if (!hypothesis)
        return {};
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    return QString::fromUtf8(hypothesis).replace(runs, QStringLiteral(" ")).trimmed();
}

struct DecoderDeleter
{
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};
struct ConfigDeleter
{
    void operator()(cmd_ln_t* config) const { cmd_ln_free_r(config); }
};

// The offset and length of the samples of a WAV file ffmpeg wrote: the "data" chunk after the RIFF header.
std::optional<std::pair<qint64, qint64>> dataChunk(QFile& file)
{
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return std::nullopt;
    while (true) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return std::nullopt;
        const qint64 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.startsWith("data")) {
            // ffmpeg leaves the size open when it cannot seek back; the file's end bounds it then.
            const qint64 rest = file.size() - file.pos();
            return std::make_pair(file.pos(), size == 0xFFFFFFFF || size > rest ? rest : size);
        }
        if (!file.seek(file.pos() + size + (size & 1)))
            return std::nullopt;
    }
}

} // namespace

QString PocketsphinxSpeechRecognizer::defaultModelFolder()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

PocketsphinxSpeechRecognizer::PocketsphinxSpeechRecognizer(QString modelFolder, QString ffmpeg)
    : m_modelFolder(std::move(modelFolder))
    , m_ffmpeg(std::move(ffmpeg))
{
}

void PocketsphinxSpeechRecognizer::removeStaleFolders()
{
    ScratchFolder::removeStale(QDir::tempPath(), QLatin1String(scratchPrefix));
}

QStringList PocketsphinxSpeechRecognizer::installedLocales() const
{
    const QDir folder(m_modelFolder);
    if (folder.exists(QStringLiteral("en-us/mdef")) && folder.exists(QStringLiteral("en-us.lm.bin"))
        && folder.exists(QStringLiteral("cmudict-en-us.dict")))
        return { englishLocale };
    return {};
}

Result<void> PocketsphinxSpeechRecognizer::convert(const QString& input, const QString& output,
                                                   const std::atomic<bool>& cancelled) const
{
    // A bare name is looked up here, so that a missing ffmpeg is named as such rather than by exec's error.
    const QString program = m_ffmpeg.contains(QLatin1Char('/')) ? m_ffmpeg : QStandardPaths::findExecutable(m_ffmpeg);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return Failure { QStringLiteral("Converting the audio failed: ffmpeg is not installed.") };
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    // Killed with the application, even one killed outright: an ffmpeg left blocked on a pipe ignores SIGTERM.
    ChildProcess::tieToApplication(ffmpeg);
    ffmpeg.start(program,
                 { QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                   QStringLiteral("error"), QStringLiteral("-i"), input, QStringLiteral("-vn"), QStringLiteral("-ac"),
                   QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-sample_fmt"),
                   QStringLiteral("s16"), QStringLiteral("-f"), QStringLiteral("wav"), QStringLiteral("-y"), output });
    if (!ffmpeg.waitForStarted())
        return Failure { QStringLiteral("Converting the audio failed: ") + ffmpeg.errorString() };
    for (int waited = 0; !ffmpeg.waitForFinished(pollMs); waited += pollMs) {
        if (cancelled || waited >= convertTimeoutMs) {
            ffmpeg.kill();
            ffmpeg.waitForFinished();
            return Failure { cancelled ? QStringLiteral("Converting the audio was cancelled.")
                                       : QStringLiteral("Converting the audio took too long.") };
        }
    }
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        const QString detail = QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed().right(300);
        return Failure { QStringLiteral("Converting the audio failed: ")
                         + (detail.isEmpty() ? QStringLiteral("ffmpeg exited with %1").arg(ffmpeg.exitCode())
                                             : detail) };
    }
    return {};
}

Result<QString> PocketsphinxSpeechRecognizer::recognize(const QString& audioPath, const QString& locale,
                                                        const std::atomic<bool>& cancelled,
                                                        const std::function<void(double)>& progress)
{
    if (locale != englishLocale || installedLocales().isEmpty())
        return Failure { QStringLiteral("No speech model is installed for ") + locale + QStringLiteral(".") };

    // mkdtemp makes the folder 0700, so the converted speech is never readable by other users of /tmp.
    ScratchFolder folder(QDir::tempPath(), QLatin1String(scratchPrefix));
    if (!folder.isValid())
        return Failure { QStringLiteral("Converting the audio failed: ") + folder.errorString() };
    const QString wav = folder.filePath(QStringLiteral("audio.wav"));
    if (Result<void> converted = convert(audioPath, wav, cancelled); !converted.ok())
        return Failure { converted.error() };

    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly))
        return Failure { QStringLiteral("Reading the converted audio failed: ") + file.errorString() };
    const auto chunk = dataChunk(file);
    if (!chunk || !file.seek(chunk->first))
        return Failure { QStringLiteral("Reading the converted audio failed: not a WAV file") };
    const qint64 totalSamples = chunk->second / 2;

    const QByteArray hmm = QDir(m_modelFolder).filePath(QStringLiteral("en-us")).toLocal8Bit();
    const QByteArray lm = QDir(m_modelFolder).filePath(QStringLiteral("en-us.lm.bin")).toLocal8Bit();
    const QByteArray dict = QDir(m_modelFolder).filePath(QStringLiteral("cmudict-en-us.dict")).toLocal8Bit();
    std::unique_ptr<cmd_ln_t, ConfigDeleter> config(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(),
                                                                "-lm", lm.constData(), "-dict", dict.constData(),
                                                                "-logfn", "/dev/null", nullptr));
    if (!config)
        return Failure { QStringLiteral("Loading the speech model failed.") };
    std::unique_ptr<ps_decoder_t, DecoderDeleter> decoder(ps_init(config.get()));
    if (!decoder)
        return Failure { QStringLiteral("Loading the speech model failed.") };

    QStringList pieces;
    auto endUtterance = [&] {
        ps_end_utt(decoder.get());
        if (const QString text = normalized(ps_get_hyp(decoder.get(), nullptr)); !text.isEmpty())
            pieces << text;
    };

    std::vector<qint16> samples(blockSamples);
    qint64 done = 0;
    bool inUtterance = false;
    int reported = -1;
    ps_start_utt(decoder.get());
    while (done < totalSamples && !cancelled) {
        const qint64 wanted = std::min(blockSamples, totalSamples - done);
        const qint64 read = file.read(reinterpret_cast<char*>(samples.data()), wanted * 2);
        if (read <= 1)
            break;
        const qint64 count = read / 2;
        for (qint64 i = 0; i < count; ++i)
            samples[size_t(i)] = qFromLittleEndian(samples[size_t(i)]);
        ps_process_raw(decoder.get(), samples.data(), size_t(count), FALSE, FALSE);
        const bool inSpeech = ps_get_in_speech(decoder.get()) != 0;
        if (inSpeech && !inUtterance) {
            inUtterance = true;
        } else if (!inSpeech && inUtterance) {
            endUtterance();
            ps_start_utt(decoder.get());
            inUtterance = false;
        }
        done += count;
        // Whole percents only, so an hour of audio reports a hundred times, not thirty thousand.
        const int percent = int(done * 100 / std::max<qint64>(totalSamples, 1));
        if (progress && percent > reported) {
            reported = percent;
            progress(percent / 100.0);
        }
    }
    endUtterance();
    return pieces.join(QLatin1Char(' '));
}
