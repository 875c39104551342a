#pragma once

#include "browserqa/DevToolsTransport.h"

class QLocalSocket;

// The debugging pipe of a browser this application launched (--remote-debugging-pipe), as a DevToolsChannel's
// transport: one end of a socket pair whose other end the browser holds as its descriptors 3 and 4. Messages go both
// ways as JSON ended by a NUL byte; no port is opened, so no other program can drive the browser.
class DevToolsPipe final : public DevToolsTransport
{
    Q_OBJECT

public:
    // Takes the descriptor over; it is closed with the transport.
    explicit DevToolsPipe(int descriptor);
    ~DevToolsPipe() override;

    void open() override;
    void sendText(const QByteArray& utf8) override;
    void retire(quint16 code) override;

private:
    int m_descriptor;
    QLocalSocket* m_socket = nullptr;
};
