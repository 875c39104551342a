#pragma once

#include "browserqa/DevToolsTransport.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

// The GUI thread's end of one DevTools connection. Its transport (a WebSocket or a debugging pipe) runs on a thread
// of its own, so no byte of the browser's is copied, cut or parsed here: messages arrive parsed, in order, with their
// pictures decoded. Used on the GUI thread only.
class DevToolsChannel final : public QObject
{
    Q_OBJECT

public:
    // Takes the transport over and opens it on the channel's thread.
    explicit DevToolsChannel(std::unique_ptr<DevToolsTransport> transport, QObject* parent = nullptr);
    // Hands the browser what it is owed (a close) and ends the thread, without waiting: a message still being read
    // or parsed there is finished on that thread and goes nowhere.
    ~DevToolsChannel() override;

    void sendText(const QString& text);
    // Lets go of a picture the channel delivered on the channel's thread, which decoded it: handing megabytes back
    // to the system takes the allocator time that the GUI thread should not spend on every frame.
    void dispose(QImage picture);
    // Closes with `code` and delivers no signal from now on; the channel deletes itself once the browser has taken
    // the close, or after a short wait.
    void retire(quint16 code);

signals:
    void messageReceived(const DevToolsMessage& message);
    // The connection could not open, failed or was ended by the browser; at most once, after every message that came
    // before it.
    void failed(const QString& reason);

private:
    void take(const QList<DevToolsMessage>& batch);

    // Outlives the channel until its transport is deleted (letThreadFinish()).
    QThread* m_thread;
    // Lives on m_thread; deleted there once the destructor has asked, and by nothing else.
    DevToolsTransport* m_transport;
    bool m_retired = false;
};
