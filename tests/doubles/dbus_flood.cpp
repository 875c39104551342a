// A session-bus client at its worst: sends one method call whose argument is a byte array (or, with "text", a
// string) of the given size to the given service, object and interface, waits for whatever comes back, and exits.
//
//   dbus_flood <megabytes> <service> <path> <interface> <method> [text]

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 5 && (args.size() != 6 || args[5] != QLatin1String("text")))
        return 2;
    QDBusMessage call = QDBusMessage::createMethodCall(args[1], args[2], args[3], args[4]);
    const qsizetype bytes = qsizetype(args[0].toInt()) * 1024 * 1024;
    if (args.size() == 6)
        call << QString(bytes, QLatin1Char('a'));
    else
        call << QByteArray(bytes, 'a');
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 300'000);
    std::printf("%s\n", qPrintable(reply.errorName()));
    return 0;
}
