#include "BenchSmoke.h"

#include "platform/PocketsphinxSpeechRecognizer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Transcription of one minute of speech, the size of a long voice note. The baseline is the audio's own length:
// the real-time factor is processing time over audio time, and below 1 means faster than real time.
const double audioSeconds = BenchSmoke::scaled(60.0, 3.0);

QTemporaryDir* s_dir = nullptr;
QString s_audio;
double s_factor = -1;

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// About 75 s of espeak-ng speech with sentence pauses, cut to exactly 60 s of 44.1 kHz stereo AAC: the format a
// recorded voice note has, so the conversion is measured too.
bool makeAudio()
{
    QStringList sentences;
    for (int i = 0; i < 12; ++i) {
        sentences << QStringLiteral("See you tomorrow morning at the office.")
                  << QStringLiteral("Please send me the numbers one two three four five before noon.")
                  << QStringLiteral("The meeting with the new customer moved to Thursday afternoon.");
    }
    const QString spoken = s_dir->filePath(QStringLiteral("spoken.wav"));
    s_audio = s_dir->filePath(QStringLiteral("minute.m4a"));
    return run(QStringLiteral("espeak-ng"),
               { QStringLiteral("-v"), QStringLiteral("en-us+m1"), QStringLiteral("-s"), QStringLiteral("140"),
                 QStringLiteral("-w"), spoken, sentences.join(QLatin1Char(' ')) })
        && run(QStringLiteral("ffmpeg"),
               { QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                 QStringLiteral("-i"), spoken, QStringLiteral("-af"), QStringLiteral("apad"), QStringLiteral("-t"),
                 QString::number(audioSeconds), QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-ac"),
                 QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac"), s_audio });
}

void BM_TranscribeOneMinute(benchmark::State& state)
{
    PocketsphinxSpeechRecognizer recognizer;
    if (recognizer.installedLocales().isEmpty() || s_audio.isEmpty()) {
        state.SkipWithError("pocketsphinx-en-us, espeak-ng or ffmpeg is missing");
        return;
    }
    std::atomic<bool> cancelled { false };
    qint64 words = 0;
    double best = -1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const Result<QString> text = recognizer.recognize(s_audio, QStringLiteral("en_US"), cancelled, {});
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!text.ok()) {
            state.SkipWithError(qPrintable(text.error()));
            return;
        }
        words = text->split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    state.counters["words"] = double(words);
    s_factor = best / audioSeconds;
}
BENCHMARK(BM_TranscribeOneMinute)->Unit(benchmark::kSecond)->Iterations(BenchSmoke::iterations(2));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    s_dir = &dir;
    if (!makeAudio())
        std::fprintf(stderr, "bench_speech: could not make the spoken minute (espeak-ng and ffmpeg needed)\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (s_factor >= 0)
        std::printf("real-time factor %.3f\n", s_factor);
    return s_factor >= 0 ? 0 : 1;
}
