#include "platform/SingleInstance.h"

#include "base/PrivateFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A message is this header line with the number of URL lines that follow, then one UTF-8 line per URL. The count
// tells a complete message from one whose sender died while writing. The running instance answers a sound message
// with kAck once it has taken the URLs; a later start reports success only then.
constexpr char kHeader[] = "pavonet-instance/2";
constexpr char kAck[] = "ok\n";
// A question from "pavonet --ask": this header line with the question's UTF-8 byte count, then the question. The
// running instance answers "answer <bytes>" or "error <bytes>", a line feed and the text.
constexpr char kAskHeader[] = "pavonet-ask/1";
constexpr qsizetype kMaxQuestionBytes = SingleInstance::maxQuestionBytes;
constexpr qsizetype kMaxMessageBytes = 64 * 1024;
// A question's header line (header, space, byte count, line feed) and the longest question ask() sends: what ask()
// accepts, the receiver reads.
constexpr qsizetype kMaxAskBytes = qsizetype(sizeof(kAskHeader)) + 8 + kMaxQuestionBytes;
constexpr int kMaxUrls = 16;

// How long a later start keeps trying while another start holds the lock but is not listening yet.
constexpr int kClaimTimeoutMs = 1500;
constexpr int kRetryIntervalMs = 20;
constexpr int kConnectTimeoutMs = 500;
constexpr int kWriteTimeoutMs = 1000;
// A running instance may be busy for a while (a long database write, a modal dialog): the URL is a sign-in callback
// that must not be lost, so a later start waits this long for the answer before it gives up and says so.
constexpr int kAckTimeoutMs = 30000;
// A client that never finishes its message would otherwise hold its connection open for the whole run.
constexpr int kReceiveTimeoutMs = 5000;

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool isForwardable(const QString& url)
{
    return !url.isEmpty() && !hasControlCharacter(url);
}

// URLs are never logged: a sign-in callback carries a code that must not end up in a log.
QByteArray encodeMessage(const QStringList& urls)
{
    QList<QByteArray> lines;
    qsizetype size = qsizetype(sizeof(kHeader)) + 8;
    int skipped = 0;
    for (const QString& url : urls) {
        const QByteArray line = url.toUtf8();
        if (!isForwardable(url) || lines.size() == kMaxUrls || size + line.size() + 1 > kMaxMessageBytes) {
            ++skipped;
            continue;
        }
        size += line.size() + 1;
        lines << line;
    }
    if (skipped > 0)
        qWarning("SingleInstance.claim: %d URL(s) not forwarded (empty, control characters or too large)", skipped);

    QByteArray message = QByteArray(kHeader) + ' ' + QByteArray::number(lines.size()) + '\n';
    for (const QByteArray& line : std::as_const(lines))
        message += line + '\n';
    return message;
}

struct Decoded
{
    QStringList urls;
    QString problem; // empty when the message is sound
};

// Whether the bytes hold the header and as many URL lines as it announces (or more: decoding then says what is
// wrong); a sender waits for the answer, so the end of a message is known before the connection closes.
bool looksComplete(const QByteArray& bytes)
{
    const qsizetype headerEnd = bytes.indexOf('\n');
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> header = bytes.left(headerEnd).split(' ');
    bool isNumber = false;
    const int count = header.size() == 2 ? header.at(1).toInt(&isNumber) : -1;
    if (!isNumber || count < 0 || count > kMaxUrls)
        return true;
    return bytes.count('\n') >= count + 1 && bytes.endsWith('\n');
}

Decoded decodeMessage(const QByteArray& message)
{
    if (!message.endsWith('\n'))
        return { {}, QStringLiteral("incomplete last line") };
    QList<QByteArray> lines = message.left(message.size() - 1).split('\n');

    const QList<QByteArray> header = lines.takeFirst().split(' ');
    if (header.size() != 2 || header.at(0) != kHeader)
        return { {}, QStringLiteral("unknown header") };
    bool isNumber = false;
    const int count = header.at(1).toInt(&isNumber);
    if (!isNumber || count < 0 || count > kMaxUrls)
        return { {}, QStringLiteral("bad URL count") };
    if (lines.size() != count)
        return { {}, QStringLiteral("%1 URL line(s) where %2 were announced").arg(lines.size()).arg(count) };

    Decoded decoded;
    for (const QByteArray& line : std::as_const(lines)) {
        QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString url = toUtf16(line);
        if (toUtf16.hasError())
            return { {}, QStringLiteral("a URL is not valid UTF-8") };
        if (!isForwardable(url))
            return { {}, QStringLiteral("an empty URL or one with control characters") };
        decoded.urls << url;
    }
    return decoded;
}

bool peerIsCurrentUser(qintptr descriptor)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

// The socket's folder keeps other users away from it, so it must be ours alone. Only the last component is
// created: a missing runtime folder is not ours to make.
bool preparePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning().noquote() << "SingleInstance.claim: cannot create" << folder << ":" << strerror(errno);
        return false;
    }
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0) {
        qWarning().noquote() << "SingleInstance.claim: cannot inspect" << folder << ":" << strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 0777) != 0700) {
        qWarning().noquote() << "SingleInstance.claim: refusing" << folder
                             << "(not a folder of this user with mode 0700)";
        return false;
    }
    return true;
}
} // namespace

SingleInstance::SingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(socketPath)
{
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    // The socket file goes before the lock, so a successor that takes the lock never loses its new socket to us.
    // The server object stays, a child of this one, with the connections it has accepted.
    if (m_server) {
        m_server->close();
        m_server = nullptr;
        qInfo("SingleInstance.release: no longer listening");
    }
    releaseLock();
}

QString SingleInstance::defaultSocketPath()
{
    const QString name = QStringLiteral(PAVONET_APP_ID ".instance");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime + QLatin1Char('/') + name);
    // Without a runtime folder, a folder of our own in the user's cache folder stands in (never the shared
    // temporary folder, where another user could take the name first); claim() creates it owner-only.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir::cleanPath(cache + QStringLiteral("/" PAVONET_APP_ID "/") + name);
}

SingleInstance::Role SingleInstance::claim(const QStringList& urls)
{
    if (m_server)
        return Role::Primary;
    const QString folder = QFileInfo(m_socketPath).absolutePath();
    // The cache folder itself may not exist yet on a new account; the socket's own folder is checked below.
    if (!QFileInfo::exists(QFileInfo(folder).path()) && !PrivateFiles::makeFolder(QFileInfo(folder).path()))
        return Role::Failed;
    if (!preparePrivateFolder(folder))
        return Role::Failed;

    // The lock decides who listens: a socket file alone cannot, since a user-only listen renames its socket over
    // the path even while a live instance serves it. Two starts at once therefore end with one listener; the other
    // forwards once it listens.
    const QByteArray message = encodeMessage(urls);
    const QDeadlineTimer deadline(kClaimTimeoutMs);
    for (;;) {
        switch (forward(message)) {
        case Delivery::Acknowledged:
            releaseLock();
            qInfo("SingleInstance.claim: forwarded %d URL(s) to the running instance", int(urls.size()));
            return Role::Forwarded;
        case Delivery::Unacknowledged:
            releaseLock();
            return Role::NotAcknowledged;
        case Delivery::NoListener:
            break;
        }
        switch (tryLock()) {
        case LockResult::Acquired:
            return listen() ? Role::Primary : Role::Failed;
        case LockResult::Error:
            return Role::Failed;
        case LockResult::Busy:
            break;
        }
        if (deadline.hasExpired()) {
            releaseLock();
            qWarning("SingleInstance.claim: another start holds the lock but does not answer");
            return Role::Failed;
        }
        QThread::msleep(kRetryIntervalMs);
    }
}

SingleInstance::Delivery SingleInstance::forward(const QByteArray& message)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return Delivery::NoListener;
    if (!peerIsCurrentUser(socket.socketDescriptor())) {
        qWarning("SingleInstance.claim: the listening process belongs to another user; nothing sent");
        return Delivery::NoListener;
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteTimeoutMs)) {
            qWarning().noquote() << "SingleInstance.claim: forwarding failed:" << socket.errorString();
            return Delivery::Unacknowledged;
        }
    }
    // The URLs count as delivered only once the running instance says it has them.
    QByteArray answer;
    const QDeadlineTimer deadline(kAckTimeoutMs);
    while (answer.size() < qsizetype(sizeof(kAck) - 1)) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            qWarning().noquote() << "SingleInstance.claim: the running instance did not confirm the URL(s):"
                                 << (deadline.hasExpired() ? QStringLiteral("no answer in time")
                                                           : socket.errorString());
            return Delivery::Unacknowledged;
        }
        answer += socket.read(qsizetype(sizeof(kAck) - 1) - answer.size());
    }
    if (answer != kAck) {
        qWarning("SingleInstance.claim: the running instance refused the message");
        return Delivery::Unacknowledged;
    }
    socket.disconnectFromServer();
    return Delivery::Acknowledged;
}

SingleInstance::LockResult SingleInstance::tryLock()
{
    if (m_lockFd < 0) {
        // Close-on-exec: a child that outlives us must not keep the instance locked.
        const QByteArray path = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
        m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lockFd < 0) {
            qWarning().noquote() << "SingleInstance.claim: cannot open the lock file:" << strerror(errno);
            return LockResult::Error;
        }
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        return LockResult::Acquired;
    if (errno == EWOULDBLOCK || errno == EINTR)
        return LockResult::Busy;
    qWarning().noquote() << "SingleInstance.claim: cannot lock:" << strerror(errno);
    releaseLock();
    return LockResult::Error;
}

void SingleInstance::releaseLock()
{
    // The lock file stays: removing it would let a third start lock a new file while we still hold the old one.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

bool SingleInstance::listen()
{
    // With the lock held, whatever sits at the path was left by a run that ended without cleaning up.
    QLocalServer::removeServer(m_socketPath);
    auto server = std::make_unique<QLocalServer>(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        qWarning().noquote() << "SingleInstance.claim: cannot listen on" << m_socketPath << ":"
                             << server->errorString();
        releaseLock();
        return false;
    }
    m_server = server.release();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    qInfo().noquote() << "SingleInstance.claim: listening on" << m_socketPath;
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsCurrentUser(socket->socketDescriptor())) {
            qWarning("SingleInstance.receive: refused a connection from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        receive(socket);
    }
}

void SingleInstance::receive(QLocalSocket* socket)
{
    struct Pending
    {
        QByteArray bytes;
        bool done = false;
    };
    auto pending = std::make_shared<Pending>();

    const auto drop = [socket, pending](const QString& why) {
        pending->done = true;
        qWarning().noquote() << "SingleInstance.receive: dropped a message:" << why;
        socket->abort();
        socket->deleteLater();
    };
    // Judges the message once it is complete (the sender then waits for the answer) or once the sender closed its
    // end; the answer goes out only after the URLs were handed on.
    const auto judge = [this, socket, pending, drop] {
        const Decoded decoded = decodeMessage(pending->bytes);
        if (!decoded.problem.isEmpty()) {
            drop(decoded.problem);
            return;
        }
        pending->done = true;
        qInfo("SingleInstance.receive: %d URL(s) from a later start", int(decoded.urls.size()));
        if (decoded.urls.isEmpty())
            emit activationRequested();
        for (const QString& url : decoded.urls)
            emit urlReceived(url);
        socket->write(kAck);
        socket->flush();
        socket->disconnectFromServer();
        if (socket->state() == QLocalSocket::UnconnectedState)
            socket->deleteLater();
        else
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    };
    const auto readAvailable = [this, socket, pending, drop, judge] {
        if (pending->done)
            return;
        pending->bytes += socket->read(std::max(kMaxMessageBytes, kMaxAskBytes) + 1 - pending->bytes.size());
        const qsizetype limit
            = pending->bytes.startsWith(QByteArray(kAskHeader) + ' ') ? kMaxAskBytes : kMaxMessageBytes;
        if (pending->bytes.size() > limit) {
            drop(QStringLiteral("larger than %1 bytes").arg(limit));
        } else if (pending->bytes.startsWith(QByteArray(kAskHeader) + ' ')) {
            const qsizetype headerEnd = pending->bytes.indexOf('\n');
            if (headerEnd < 0)
                return;
            bool isNumber = false;
            const qsizetype size = pending->bytes.mid(sizeof(kAskHeader), headerEnd - qsizetype(sizeof(kAskHeader)))
                                       .toLongLong(&isNumber);
            if (!isNumber || size < 0 || size > kMaxQuestionBytes) {
                drop(QStringLiteral("bad question size"));
                return;
            }
            if (pending->bytes.size() - headerEnd - 1 < size)
                return;
            QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString question = toUtf16(pending->bytes.mid(headerEnd + 1, size));
            if (toUtf16.hasError()) {
                drop(QStringLiteral("a question that is not valid UTF-8"));
                return;
            }
            pending->done = true;
            answerAsk(socket, question);
        } else if (looksComplete(pending->bytes)) {
            judge();
        }
    };
    const auto finish = [pending, readAvailable, judge] {
        readAvailable();
        if (!pending->done)
            judge();
    };

    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    // A busy run may look only after the deadline has passed: what arrived meanwhile still counts.
    connect(deadline, &QTimer::timeout, this, [pending, drop, readAvailable] {
        readAvailable();
        if (!pending->done)
            drop(QStringLiteral("the sender did not finish in time"));
    });
    connect(socket, &QLocalSocket::readyRead, this, readAvailable);
    connect(socket, &QLocalSocket::disconnected, this, finish);
    deadline->start(kReceiveTimeoutMs);
    readAvailable();
    if (socket->state() == QLocalSocket::UnconnectedState)
        finish();
}

void SingleInstance::setAskHandler(AskHandler handler)
{
    m_askHandler = std::move(handler);
}

void SingleInstance::answerAsk(QLocalSocket* socket, const QString& question)
{
    // The question is private text: it is never logged.
    qInfo("SingleInstance.receive: a question from a later start");
    QPointer<QLocalSocket> guard(socket);
    auto replied = std::make_shared<bool>(false);
    const AskReply reply = [guard, replied](Result<QString> outcome) {
        if (*replied || !guard)
            return;
        *replied = true;
        const QByteArray text = (outcome.ok() ? outcome.value() : outcome.error()).toUtf8();
        guard->write(QByteArray(outcome.ok() ? "answer " : "error ") + QByteArray::number(text.size()) + '\n' + text);
        guard->flush();
        guard->disconnectFromServer();
        if (guard->state() == QLocalSocket::UnconnectedState)
            guard->deleteLater();
        else
            connect(guard, &QLocalSocket::disconnected, guard, &QObject::deleteLater);
    };
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!m_askHandler) {
        reply(Failure { QStringLiteral("This Pavonet does not answer questions.") });
        return;
    }
    const AskerGone askerGone = m_askHandler(question, reply);
    if (!askerGone)
        return;
    // Replying closes the connection too; only a close before the answer means the asker went away.
    const auto dropped = [replied, askerGone] {
        if (!*replied) {
            *replied = true;
            qInfo("SingleInstance.receive: the asker went away before its answer; dropped");
            askerGone();
        }
    };
    if (socket->state() == QLocalSocket::UnconnectedState)
        dropped();
    else
        connect(socket, &QLocalSocket::disconnected, this, dropped);
}

Result<QString> SingleInstance::ask(const QString& question, qint64 timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs) || !peerIsCurrentUser(socket.socketDescriptor()))
        return Failure { QStringLiteral("Asking Pavonet failed: it is not running.") };
    const QByteArray bytes = question.toUtf8();
    if (bytes.size() > kMaxQuestionBytes)
        return Failure {
            QStringLiteral("Asking Pavonet failed: the question is longer than %1 bytes.").arg(kMaxQuestionBytes)
        };
    socket.write(QByteArray(kAskHeader) + ' ' + QByteArray::number(bytes.size()) + '\n' + bytes);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteTimeoutMs))
            return Failure { QStringLiteral("Asking Pavonet failed: ") + socket.errorString() };
    }
    QByteArray answer;
    const QDeadlineTimer deadline(timeoutMs);
    // The answer is complete once as many bytes as its header announces have come; the instance then closes.
    for (;;) {
        const qsizetype headerEnd = answer.indexOf('\n');
        if (headerEnd >= 0) {
            const QList<QByteArray> header = answer.left(headerEnd).split(' ');
            bool isNumber = false;
            const qsizetype size = header.size() == 2 ? header.at(1).toLongLong(&isNumber) : -1;
            if (!isNumber || size < 0 || (header.at(0) != "answer" && header.at(0) != "error"))
                return Failure { QStringLiteral("Asking Pavonet failed: the answer could not be read.") };
            if (answer.size() - headerEnd - 1 >= size) {
                const QString text = QString::fromUtf8(answer.mid(headerEnd + 1, size));
                if (header.at(0) == "answer")
                    return text;
                return Failure { text };
            }
        }
        // At most a day per wait: a long time limit must not wrap around to a negative wait.
        const int waitMs = int(std::min<qint64>(deadline.remainingTime(), 24 * 3600 * 1000));
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(waitMs)) {
            return Failure { deadline.hasExpired() ? QStringLiteral("Asking Pavonet failed: no answer in time.")
                                                   : QStringLiteral("Asking Pavonet failed: ") + socket.errorString() };
        }
        answer += socket.readAll();
    }
}
