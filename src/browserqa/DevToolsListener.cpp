#include "browserqa/DevToolsListener.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <unistd.h>

namespace {
// The state column's value for a listening socket.
constexpr QByteArrayView listening = "0A";
// A socket table is a few lines per socket; a machine with many thousands is still read whole.
constexpr qint64 maxTableBytes = 16 * 1024 * 1024;

QByteArray readTable(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(maxTableBytes);
}
} // namespace

std::optional<uint> DevToolsListener::ownerIn(const QByteArray& table, quint16 port, uint self)
{
    std::optional<uint> owner;
    const QList<QByteArray> lines = table.split('\n');
    // The first line names the columns: "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid".
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> columns = lines.at(i).simplified().split(' ');
        if (columns.size() < 8 || columns.at(3) != listening)
            continue;
        const QByteArray& local = columns.at(1);
        bool portOk = false;
        const uint localPort = local.mid(local.lastIndexOf(':') + 1).toUInt(&portOk, 16);
        bool uidOk = false;
        const uint uid = columns.at(7).toUInt(&uidOk);
        if (!portOk || !uidOk || localPort != port)
            continue;
        if (uid != self)
            return uid;
        owner = uid;
    }
    return owner;
}

std::optional<uint> DevToolsListener::owner(quint16 port)
{
    const uint self = ::getuid();
    const std::optional<uint> v4 = ownerIn(readTable("/proc/net/tcp"), port, self);
    const std::optional<uint> v6 = ownerIn(readTable("/proc/net/tcp6"), port, self);
    if (v4 && *v4 != self)
        return v4;
    return v6 ? v6 : v4;
}

bool DevToolsListener::answersAsBrowser(const QByteArray& body)
{
    if (body.size() > maxBodyBytes)
        return false;
    const QJsonObject version = QJsonDocument::fromJson(body).object();
    return !version.value(QStringLiteral("Browser")).toString().isEmpty()
        && !version.value(QStringLiteral("Protocol-Version")).toString().isEmpty();
}

bool DevToolsListener::followedSocket(const QUrl& url, int port)
{
    if (!url.isValid() || url.scheme() != QLatin1String("ws") || url.port() != port || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}
