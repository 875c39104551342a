#pragma once

#include "AI/AssistantCall.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class JexAI;
class QDBusServiceWatcher;

// The application's "Ask Jex" action on the session bus, for desktop assistants, shortcuts and scripts:
// com.qorv.pavonet.Intents.Ask(question) returns the answer text, or a D-Bus error whose message is the failure.
// The reply is sent when the answer arrives; the GUI thread stays free meanwhile.
//
// It serves on a session-bus connection of its own, which also holds the application's bus name: a message of about
// 100 MB leaves Qt's reading of a connection stalled for good, and this keeps such a message away from the
// connection that notifications use. A regular call to the bus notices a stalled connection, which is then replaced
// within seconds.
class PavonetIntents final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.qorv.pavonet.Intents")

public:
    static constexpr const char* objectPath = "/com/qorv/pavonet/Intents";
    static constexpr const char* interfaceName = "com.qorv.pavonet.Intents";
    static constexpr const char* failedError = "com.qorv.pavonet.Intents.Error.Failed";
    static constexpr int defaultCheckIntervalMs = 3000;
    static constexpr int defaultPingTimeoutMs = 3000;

    // Questions are answered by `ai`, which outlives the object.
    explicit PavonetIntents(const JexAI& ai, QObject* parent = nullptr);
    ~PavonetIntents() override;

    // Connects, exports the object and takes the service name (or waits in line for it); false without a session
    // bus. From then on the connection is pinged every `checkIntervalMs` and replaced when no answer comes within
    // `pingTimeoutMs`.
    bool start(const QString& serviceName, int checkIntervalMs = defaultCheckIntervalMs,
               int pingTimeoutMs = defaultPingTimeoutMs);

    // What com.qorv.pavonet.Intents.QuickCapture() runs: the quick-capture toggle, for desktops whose shortcut
    // settings bind a key to it where no global key can be taken (Wayland). Without one the call does nothing.
    void setQuickCapture(std::function<void()> toggle) { m_quickCapture = std::move(toggle); }

public slots:
    Q_SCRIPTABLE QString Ask(const QString& question, const QDBusMessage& message);
    Q_SCRIPTABLE void QuickCapture();

private:
    const JexAI& m_ai;
    std::function<void()> m_quickCapture;
    bool connectBus();
    void disconnectBus();
    void check();
    void finishAsk(quint64 id);

    QString m_serviceName;
    QString m_connectionName;
    int m_connections = 0;
    int m_pingTimeoutMs = defaultPingTimeoutMs;
    QTimer m_check;
    bool m_pinging = false;
    // Questions being answered, so that an asker that leaves or a replaced connection stops their work.
    struct PendingAsk
    {
        AssistantCall call;
        QDBusServiceWatcher* asker = nullptr;
    };
    QHash<quint64, PendingAsk> m_asks;
    quint64 m_nextAsk = 0;
};
