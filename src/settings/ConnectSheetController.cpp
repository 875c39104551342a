#include "settings/ConnectSheetController.h"

#include "db/WAName.h"

#include <QPointer>

namespace {
// Slack's published prefixes of app-level and bot tokens.
const QString slackAppPrefix = QStringLiteral("xapp-");
const QString slackBotPrefix = QStringLiteral("xoxb-");

QString trimmed(const QString& text)
{
    return WAName::trimBlanks(text);
}
} // namespace

ConnectSheetController::ConnectSheetController(ConnectSheetKind kind, Connect connect, Abandon abandon, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_connect(std::move(connect))
    , m_abandon(std::move(abandon))
{
    for (qsizetype i = 0; i < fields().size(); ++i)
        m_values << QString();
}

QString ConnectSheetController::title() const
{
    switch (m_kind) {
    case ConnectSheetKind::Email:
        return QStringLiteral("Connect email");
    case ConnectSheetKind::Telegram:
        return QStringLiteral("Connect Telegram bot");
    case ConnectSheetKind::Discord:
        return QStringLiteral("Connect Discord bot");
    case ConnectSheetKind::Slack:
        return QStringLiteral("Connect Slack");
    case ConnectSheetKind::Twilio:
        return QStringLiteral("Connect SMS (Twilio)");
    }
    return QString();
}

QString ConnectSheetController::hint() const
{
    switch (m_kind) {
    case ConnectSheetKind::Email:
        return QStringLiteral("Works with Gmail, Outlook, iCloud, Yahoo, or any IMAP provider. Use an **app password** "
                              "(not your login password) — Gmail/Outlook/iCloud require one.");
    case ConnectSheetKind::Telegram:
        return QStringLiteral("Create a bot with **@BotFather** in Telegram and paste its token. (This connects a bot "
                              "inbox — people who message your bot. Your personal chats need a separate login, coming "
                              "later.)");
    case ConnectSheetKind::Discord:
        return QStringLiteral("Create an app at **discord.com/developers**, add a Bot, enable the **Message Content** "
                              "intent, and paste the bot token. Invite the bot to your server to see its channels.");
    case ConnectSheetKind::Slack:
        return QStringLiteral("Create an app at **api.slack.com/apps**, enable **Socket Mode**, add an **App-Level "
                              "token** (`connections:write`) and a **Bot token** with `chat:write` + "
                              "`channels:history`/`im:history`. Paste both below.");
    case ConnectSheetKind::Twilio:
        return QStringLiteral("From your **Twilio console**: the **Account SID** (`AC…`), the **Auth Token**, and a "
                              "**Twilio phone number** (`+1…`) you own. Inbound texts to that number appear here; "
                              "replies send from it.");
    }
    return QString();
}

QList<ConnectField> ConnectSheetController::fields() const
{
    switch (m_kind) {
    case ConnectSheetKind::Email:
        return { { QString(), QStringLiteral("you@example.com"), false },
                 { QString(), QStringLiteral("App password"), true } };
    case ConnectSheetKind::Telegram:
        return { { QString(), QStringLiteral("123456789:AAH-bot-token…"), true } };
    case ConnectSheetKind::Discord:
        return { { QString(), QStringLiteral("MTA…"), true } };
    case ConnectSheetKind::Slack:
        return { { QStringLiteral("App-level token"), slackAppPrefix + QStringLiteral("…"), true },
                 { QStringLiteral("Bot token"), slackBotPrefix + QStringLiteral("…"), true } };
    case ConnectSheetKind::Twilio:
        return { { QStringLiteral("Account SID"), QStringLiteral("AC…"), false },
                 { QStringLiteral("Auth Token"), QStringLiteral("your auth token"), true },
                 { QStringLiteral("Twilio number (From)"), QStringLiteral("+1…"), false } };
    }
    return {};
}

int ConnectSheetController::width() const
{
    return m_kind == ConnectSheetKind::Slack || m_kind == ConnectSheetKind::Twilio ? 400 : 380;
}

void ConnectSheetController::setValue(int field, const QString& text)
{
    if (field < 0 || field >= m_values.size() || m_values.at(field) == text)
        return;
    const bool could = canConnect();
    m_values[field] = text;
    if (canConnect() != could)
        emit canConnectChanged();
}

bool ConnectSheetController::canConnect() const
{
    if (m_busy)
        return false;
    // The e-mail sheet enables Connect on the address as typed; connecting checks the trimmed one again.
    if (m_kind == ConnectSheetKind::Email)
        return m_values.at(0).contains(QLatin1Char('@')) && !m_values.at(1).isEmpty();
    return checkedValues().has_value();
}

std::optional<QStringList> ConnectSheetController::checkedValues() const
{
    switch (m_kind) {
    case ConnectSheetKind::Email: {
        const QString address = trimmed(m_values.at(0));
        const QString& password = m_values.at(1);
        if (!address.contains(QLatin1Char('@')) || password.isEmpty())
            return std::nullopt;
        return QStringList { address, password };
    }
    case ConnectSheetKind::Telegram:
    case ConnectSheetKind::Discord: {
        const QString token = trimmed(m_values.at(0));
        if (token.isEmpty())
            return std::nullopt;
        return QStringList { token };
    }
    case ConnectSheetKind::Slack: {
        const QString app = trimmed(m_values.at(0));
        const QString bot = trimmed(m_values.at(1));
        if (!app.startsWith(slackAppPrefix) || !bot.startsWith(slackBotPrefix))
            return std::nullopt;
        return QStringList { app, bot };
    }
    case ConnectSheetKind::Twilio: {
        const QString sid = trimmed(m_values.at(0));
        const QString auth = trimmed(m_values.at(1));
        const QString from = trimmed(m_values.at(2));
        if (!sid.startsWith(QLatin1String("AC")) || auth.isEmpty() || !from.startsWith(QLatin1Char('+')))
            return std::nullopt;
        return QStringList { sid, auth, from };
    }
    }
    return std::nullopt;
}

bool ConnectSheetController::connectAccount()
{
    if (m_busy)
        return false;
    const std::optional<QStringList> values = checkedValues();
    if (!values)
        return false;
    setBusy(true);
    const quint64 attempt = ++m_attempt;
    m_connect(*values, [self = QPointer<ConnectSheetController>(this), attempt](const Result<void>& done) {
        if (self && self->m_attempt == attempt)
            self->finish(done);
    });
    return true;
}

void ConnectSheetController::finish(const Result<void>& done)
{
    setBusy(false);
    if (!done.ok()) {
        setErrorText(done.error());
        return;
    }
    setErrorText(QString());
    emit dismissRequested();
}

void ConnectSheetController::cancel()
{
    if (m_busy) {
        ++m_attempt;
        if (m_abandon)
            m_abandon();
        setBusy(false);
    }
    emit dismissRequested();
}

void ConnectSheetController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    const bool could = canConnect();
    m_busy = busy;
    emit busyChanged();
    if (canConnect() != could)
        emit canConnectChanged();
}

void ConnectSheetController::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}
