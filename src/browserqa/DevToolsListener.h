#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

// Whether what listens on the debugging port may be driven as the browser: a listener of another user would receive
// every address opened (with its tokens) and could point the page socket anywhere. The owner of a listening socket is
// read from the kernel's socket tables; the answer to /json/version must be a DevTools browser's; a page socket is
// followed only to ws:// on a loopback host at the debugging port. Pure apart from owner(); any thread.
class DevToolsListener final
{
public:
    DevToolsListener() = delete;

    // The largest answer read from the debugging endpoint; a longer one is cut off as an error.
    static constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;

    // The uid owning a socket that listens on `port` in a table of /proc/net/tcp or /proc/net/tcp6; when several
    // do, another user's is reported before this user's. None without a listener.
    static std::optional<uint> ownerIn(const QByteArray& table, quint16 port, uint self);
    // Of this machine's IPv4 and IPv6 tables, for this process's user.
    static std::optional<uint> owner(quint16 port);
    // The answer to /json/version names a browser and the protocol version it speaks.
    static bool answersAsBrowser(const QByteArray& body);
    // A ws:// address on a loopback host at `port`.
    static bool followedSocket(const QUrl& url, int port);
};
