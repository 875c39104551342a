// Plays an application that dies abruptly while its engine runs: launches the runtime given as the first argument
// through EngineProcess, prints the engine's pid once the engine has printed its first line, then kills itself.

#include "engines/EngineProcess.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const EngineLaunch launch { QString::fromLocal8Bit(argv[1]),
                                { QStringLiteral("src/main.ts") },
                                QDir::tempPath(),
                                QProcessEnvironment::systemEnvironment() };
    EngineProcess engine(launch);
    QObject::connect(&engine, &EngineProcess::outputRead, &app, [&engine] {
        std::printf("%lld\n", static_cast<long long>(engine.processId()));
        std::fflush(stdout);
        ::raise(SIGKILL);
    });
    QObject::connect(&engine, &EngineProcess::ended, &app, [] { QCoreApplication::exit(1); });
    engine.start();
    return app.exec();
}
