#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

// The application's "Ask Jex" action on the session bus, for desktop assistants, shortcuts and scripts:
// com.qorv.pavonet.Intents.Ask(question) returns the answer text, or a D-Bus error whose message is the failure.
// The reply is sent when the answer arrives; the GUI thread stays free meanwhile.
class PavonetIntents final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.qorv.pavonet.Intents")

public:
    static constexpr const char* objectPath = "/com/qorv/pavonet/Intents";
    static constexpr const char* interfaceName = "com.qorv.pavonet.Intents";
    static constexpr const char* failedError = "com.qorv.pavonet.Intents.Error.Failed";

    explicit PavonetIntents(QObject* parent = nullptr);

    // Exports the object and takes the service name when it is free; false when the object could not be exported.
    bool registerOn(const QDBusConnection& bus, const QString& serviceName);

public slots:
    Q_SCRIPTABLE QString Ask(const QString& question, const QDBusMessage& message);

private:
    QDBusConnection m_bus;
};
