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
// password is handed on as typed. A connect that fails keeps the sheet open with the failure's message. GUI thread.
class ConnectSheetController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY canConnectChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    // Gets the checked values in field order; its failure stays on the sheet.
    using Connect = std::function<Result<void>(const QStringList& values)>;

    ConnectSheetController(ConnectSheetKind kind, Connect connect, QObject* parent = nullptr);

    ConnectSheetKind kind() const { return m_kind; }
    QString title() const;
    // Markdown: bold between double asterisks, code between backticks.
    QString hint() const;
    QList<ConnectField> fields() const;
    // Width of the sheet's padded column.
    int width() const;

    QString value(int field) const { return m_values.value(field); }
    void setValue(int field, const QString& text);
    bool canConnect() const;
    QString errorText() const { return m_errorText; }

    // The values "Connect" would hand on, or nothing while the sheet's rule rejects them.
    std::optional<QStringList> checkedValues() const;

public slots:
    // "Connect" and Return: checks again, hands the values on and asks to close unless that failed.
    bool connectAccount();
    void cancel();

signals:
    void canConnectChanged();
    void errorTextChanged();
    void dismissRequested();

private:
    void setErrorText(const QString& text);

    ConnectSheetKind m_kind;
    Connect m_connect;
    QStringList m_values;
    QString m_errorText;
};
