// Starts the way a second copy of the application does: claims the single instance at the socket path given and
// reports its role in the exit code.
//
//   instance_client [--serve] <socket path> [url ...]
//
// Exit codes: 0 forwarded, 3 became the primary (without --serve), 4 failed, 5 not confirmed, 2 usage. With --serve a
// process that becomes the primary prints "primary", then stays running and prints one line per forwarded message part:
// "url <url>" or "activation".

#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
enum ExitCode { Forwarded = 0, Usage = 2, BecamePrimary = 3, Failed = 4, NotAcknowledged = 5 };
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool serve = !args.isEmpty() && args.first() == QLatin1String("--serve");
    if (serve)
        args.removeFirst();
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: instance_client [--serve] <socket path> [url ...]\n";
        return Usage;
    }

    SingleInstance instance(args.takeFirst());
    QTextStream out(stdout);
    QObject::connect(&instance, &SingleInstance::urlReceived, &app,
                     [&out](const QString& url) { out << "url " << url << Qt::endl; });
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     [&out] { out << "activation" << Qt::endl; });

    switch (instance.claim(args)) {
    case SingleInstance::Role::Forwarded:
        return Forwarded;
    case SingleInstance::Role::Failed:
        return Failed;
    case SingleInstance::Role::NotAcknowledged:
        return NotAcknowledged;
    case SingleInstance::Role::Primary:
        break;
    }
    if (!serve)
        return BecamePrimary;
    out << "primary" << Qt::endl;
    return app.exec();
}
