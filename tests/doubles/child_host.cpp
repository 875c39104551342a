// Plays an application that runs an outside program through our code, for a test to kill while the program runs.
//
//   child_host convert <model folder> <ffmpeg> <audio file>   transcribes the file; ffmpeg converts it first
//   child_host codex                                          asks the assistant tool once (the fake, set up by the
//                                                             test's environment)
//   child_host pty <quit|crash|wait> <script>                 runs `/bin/bash -c <script>` on a terminal; once it
//                                                             printed "up", quits, aborts, or waits to be killed
//
// Prints the outcome and exits when it comes; exit code 2 for a wrong command line.

#include "AI/CLIChatService.h"
#include "platform/PocketsphinxSpeechRecognizer.h"
#include "platform/PtyProcess.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {
int print(const Result<QString>& outcome)
{
    std::puts(qPrintable(outcome.ok() ? outcome.value() : outcome.error()));
    return outcome.ok() ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("convert")) {
        PocketsphinxSpeechRecognizer recognizer(args[1], args[2]);
        const std::atomic<bool> cancelled { false };
        return print(recognizer.recognize(args[3], PocketsphinxSpeechRecognizer::englishLocale, cancelled, {}));
    }
    if (args.size() == 1 && args[0] == QLatin1String("codex")) {
        CLIChatService::respond(QStringLiteral("I"), QStringLiteral("P"), &app,
                                [](const Result<QString>& outcome) { QCoreApplication::exit(print(outcome)); });
        return app.exec();
    }
    if (args.size() == 3 && args[0] == QLatin1String("pty")) {
        PtyProcess pty;
        PtyProcess::Launch launch;
        launch.program = QStringLiteral("/bin/bash");
        launch.arguments = { QStringLiteral("-c"), args[2] };
        launch.environment = { QStringLiteral("PATH=/usr/bin:/bin") };
        if (!pty.start(launch).ok())
            return 1;
        const QString then = args[1];
        QByteArray seen;
        QObject::connect(&pty, &PtyProcess::received, &app, [&](const QByteArray& bytes) {
            seen += bytes;
            if (!seen.contains("up"))
                return;
            std::puts("up");
            std::fflush(stdout);
            if (then == QLatin1String("quit"))
                QCoreApplication::quit();
            if (then == QLatin1String("crash")) {
                const struct rlimit noCore = {};
                ::setrlimit(RLIMIT_CORE, &noCore);
                std::abort();
            }
        });
        return app.exec();
    }
    return 2;
}
