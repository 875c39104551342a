#include "browserqa/DevToolsBrowser.h"

#include "browserqa/DevToolsChannel.h"
#include "browserqa/DevToolsPipe.h"
#include "platform/ChildProcess.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A browser that ignores the request to end is killed after this long.
constexpr int terminateGraceMs = 5000;

QHash<QString, std::weak_ptr<DevToolsBrowser>>& launched()
{
    static QHash<QString, std::weak_ptr<DevToolsBrowser>> browsers;
    return browsers;
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

std::shared_ptr<DevToolsBrowser> DevToolsBrowser::running(const QString& profile)
{
    std::shared_ptr<DevToolsBrowser> browser = launched().value(profile).lock();
    return browser && browser->isRunning() ? browser : nullptr;
}

Result<std::shared_ptr<DevToolsBrowser>> DevToolsBrowser::launch(const QString& executable,
                                                                 const QStringList& arguments, const QString& profile)
{
    // One socket of the pair serves both directions: the browser reads it as descriptor 3 and writes it as 4.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return Failure { tr("Starting the browser failed: %1").arg(qt_error_string(errno)) };
    auto* process = new QProcess;
    process->setProgram(executable);
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Its own process group, and killed with the application should the application die first.
    ChildProcess::tieToApplication(*process, ChildProcess::Group::Own, { pair[1], pair[1] });
    std::shared_ptr<DevToolsBrowser> browser(new DevToolsBrowser(process, pair[0], profile), &DevToolsBrowser::release);
    process->start();
    // Only the browser holds its end now, so the pipe closes when the browser goes.
    ::close(pair[1]);
    launched().insert(profile, browser);
    qInfo().noquote() << "DevToolsBrowser.launch:" << executable << "over its debugging pipe";
    return browser;
}

DevToolsBrowser::DevToolsBrowser(QProcess* process, int pipe, QString profile)
    : m_profile(std::move(profile))
    , m_process(process)
    , m_channel(new DevToolsChannel(std::make_unique<DevToolsPipe>(pipe), this))
{
    m_process->setParent(this);
    connect(m_channel, &DevToolsChannel::messageReceived, this, &DevToolsBrowser::take);
    connect(m_channel, &DevToolsChannel::failed, this, &DevToolsBrowser::end);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_startFailure = tr("Starting the browser failed: %1").arg(m_process->errorString());
        end(m_startFailure);
    });
    connect(m_process, &QProcess::finished, this, [this] { end(tr("The browser quit.")); });
}

DevToolsBrowser::~DevToolsBrowser()
{
    terminate();
}

void DevToolsBrowser::release(DevToolsBrowser* browser)
{
    if (launched().value(browser->m_profile).expired())
        launched().remove(browser->m_profile);
    browser->terminate();
    if (browser->m_emitting > 0)
        browser->deleteLater();
    else
        delete browser;
}

bool DevToolsBrowser::isRunning() const
{
    return !m_ended && m_process && m_process->state() != QProcess::NotRunning;
}

void DevToolsBrowser::call(const QString& method, const QJsonObject& params, int timeoutMs, QObject* context,
                           std::function<void(const std::optional<QJsonObject>& reply)> answered)
{
    const qint64 id = m_nextId++;
    if (m_ended) {
        QTimer::singleShot(0, context, [answered = std::move(answered)] { answered(std::nullopt); });
        return;
    }
    m_pending.insert(id, { context, std::move(answered) });
    QTimer::singleShot(timeoutMs, this, [this, id] { answer(id, std::nullopt); });
    m_channel->sendText(compact(
        { { QStringLiteral("id"), id }, { QStringLiteral("method"), method }, { QStringLiteral("params"), params } }));
}

void DevToolsBrowser::sendToSession(const QString& sessionId, QJsonObject command)
{
    if (m_ended)
        return;
    command.insert(QStringLiteral("sessionId"), sessionId);
    m_channel->sendText(compact(command));
}

void DevToolsBrowser::detach(const QString& sessionId)
{
    if (m_ended)
        return;
    m_channel->sendText(compact({ { QStringLiteral("id"), m_nextId++ },
                                  { QStringLiteral("method"), QStringLiteral("Target.detachFromTarget") },
                                  { QStringLiteral("params"), QJsonObject { { "sessionId", sessionId } } } }));
}

void DevToolsBrowser::dispose(QImage picture)
{
    m_channel->dispose(std::move(picture));
}

void DevToolsBrowser::take(const DevToolsMessage& message)
{
    ++m_emitting;
    const QJsonValue session = message.json.value(QStringLiteral("sessionId"));
    const QJsonValue method = message.json.value(QStringLiteral("method"));
    if (session.isString()) {
        emit sessionMessageReceived(session.toString(), message);
    } else if (method == QLatin1String("Target.detachedFromTarget")) {
        const QJsonValue ended = message.json.value(QStringLiteral("params")).toObject().value("sessionId");
        if (ended.isString())
            emit sessionEnded(ended.toString());
    } else if (!method.isString()) {
        answer(message.json.value(QStringLiteral("id")).toInteger(0), message.json);
    }
    --m_emitting;
}

void DevToolsBrowser::answer(qint64 id, const std::optional<QJsonObject>& reply)
{
    const Pending pending = m_pending.take(id);
    if (pending.context) {
        ++m_emitting;
        pending.answered(reply);
        --m_emitting;
    }
}

void DevToolsBrowser::end(const QString& reason)
{
    if (m_ended)
        return;
    m_ended = true;
    qInfo().noquote() << "DevToolsBrowser.end:" << reason;
    // A browser that can no longer be driven is ended too: left running, it would keep the profile from the browser
    // the next open launches.
    if (m_process && m_process->state() != QProcess::NotRunning)
        terminate();
    ++m_emitting;
    const QList<qint64> waiting = m_pending.keys();
    for (const qint64 id : waiting)
        answer(id, std::nullopt);
    emit ended(reason);
    --m_emitting;
}

void DevToolsBrowser::terminate()
{
    QProcess* process = m_process;
    m_process = nullptr;
    if (!process)
        return;
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    // Ended without waiting here: the handle lives on its own until the browser has gone (its destructor would kill
    // and wait), and a browser that ignores the request is killed after a grace period.
    process->setParent(nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QTimer::singleShot(terminateGraceMs, process, &QProcess::kill);
    process->terminate();
}
