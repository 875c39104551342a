#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>

// The web workspace double (workspace_server.py) on a free loopback port, for one test. It serves a demo world by
// default; script() queues answers for one method and path; requests() is the log of what it received.
class WorkspaceServer final
{
public:
    struct Request
    {
        QString method;
        QString target; // the path with its query, as sent
        QString path;
        QMap<QString, QString> headers; // names in lower case
        QByteArray body;

        QJsonObject json() const;
    };

    static inline const QString demoEmail = QStringLiteral("demo@pavonet.test");
    static inline const QString demoPassword = QStringLiteral("demo");

    WorkspaceServer();
    ~WorkspaceServer();
    WorkspaceServer(const WorkspaceServer&) = delete;
    WorkspaceServer& operator=(const WorkspaceServer&) = delete;

    // Starts the server and waits for its address; false when it did not come up.
    bool start();
    QString baseUrl() const { return m_baseUrl; }
    // Points the application's preference "qorv.apiBaseUrl" at this server (plus an optional path).
    void useAsBase(const QString& suffix = {}) const;

    // Queues one answer: {"method", "path", "status", "json" | "body" | "bodyHex", "headers", "delayMs", "times"}.
    void script(const QString& method, const QString& path, int status, const QJsonObject& answer = {});
    void reset();
    // Every request answered so far, in order of arrival.
    QList<Request> requests();
    QList<Request> requests(const QString& path);

private:
    void command(const QJsonObject& command);
    void readLines();

    QProcess m_process;
    QString m_baseUrl;
    QByteArray m_buffer;
    QList<Request> m_requests;
    int m_acks = 0;
};
