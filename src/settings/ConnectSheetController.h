#pragma once

#include "base/Result.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The credential sheets of the Settings screen.
enum class ConnectSheetKind { Email, Telegram, Discord, Slack, Twilio };

struct ConnectField
{
    QString label; // empty where the sheet shows no labels
    QString placeholder;
    bool secret = false;
};

// One showing of a credential sheet: its texts, the typed values, when "Connect" is enabled, and connecting. The
// values are trimmed of spaces and tabs (never line breaks) before they are checked and handed on; the e-mail app
// password is handed on as typed. While a connect runs the sheet is busy (only Cancel can be pressed); one that fails
// keeps the sheet open with the typed values and the failure's message. GUI thread.
class ConnectSheetController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY canConnectChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using Finished = std::function<void(Result<void>)>;
    // Gets the checked values in field order and calls `finished` once, now or later (the secret store answers on
    // a worker); a failure stays on the sheet. An answer after the sheet has gone is dropped.
    using Connect = std::function<void(const QStringList& values, Finished finished)>;
    // Gives up the connect that runs; its answer is dropped.
    using Abandon = std::function<void()>;

    ConnectSheetController(ConnectSheetKind kind, Connect connect, Abandon abandon = {}, QObject* parent = nullptr);

    ConnectSheetKind kind() const { return m_kind; }
    QString title() const;
    // Markdown: bold between double asterisks, code between backticks.
    QString hint() const;
    QList<ConnectField> fields() const;
    // Width of the sheet's padded column.
    int width() const;

    QString value(int field) const { return m_values.value(field); }
    void setValue(int field, const QString& text);
    // False while a connect runs.
    bool canConnect() const;
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }

    // The values "Connect" would hand on, or nothing while the sheet's rule rejects them.
    std::optional<QStringList> checkedValues() const;

public slots:
    // "Connect" and Return: checks again and hands the values on (true when it did); asks to close once that
    // succeeded.
    bool connectAccount();
    // Asks to close; a connect that runs is given up first.
    void cancel();

signals:
    void canConnectChanged();
    void busyChanged();
    void errorTextChanged();
    void dismissRequested();

private:
    void setErrorText(const QString& text);
    void setBusy(bool busy);
    void finish(const Result<void>& done);

    ConnectSheetKind m_kind;
    Connect m_connect;
    Abandon m_abandon;
    // Numbers the connects, so that the answer of one given up finds a newer number.
    quint64 m_attempt = 0;
    QStringList m_values;
    QString m_errorText;
    bool m_busy = false;
};
