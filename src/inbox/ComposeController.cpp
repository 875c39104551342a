#include "inbox/ComposeController.h"

#include "db/WAName.h"
#include "engines/AccountStore.h"

ComposeController::ComposeController(AccountStore& store, Submit submit, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_submit(std::move(submit))
{
    // Another account list can change the derived account, and with it the rules.
    connect(&m_store, &AccountStore::accountsChanged, this, &ComposeController::validityChanged);
}

const QList<Account>& ComposeController::accounts() const
{
    return m_store.accounts();
}

void ComposeController::setAccountId(const std::optional<QUuid>& id)
{
    if (id == m_accountId)
        return;
    m_accountId = id;
    emit accountIdChanged();
    emit validityChanged();
}

std::optional<Account> ComposeController::account() const
{
    const QList<Account>& all = accounts();
    if (all.isEmpty())
        return std::nullopt;
    if (m_accountId) {
        for (const Account& account : all) {
            if (account.id == *m_accountId)
                return account;
        }
    }
    return all.constFirst();
}

Channel ComposeController::channel() const
{
    const std::optional<Account> picked = account();
    return picked ? channelOf(*picked) : Channel::WhatsApp;
}

void ComposeController::setRecipient(const QString& recipient)
{
    if (recipient == m_recipient)
        return;
    m_recipient = recipient;
    emit recipientChanged();
    emit validityChanged();
}

void ComposeController::setMessage(const QString& message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
    emit validityChanged();
}

QString ComposeController::recipientPlaceholder(Channel channel)
{
    switch (channel) {
    case Channel::Email:
        return QStringLiteral("Email address");
    case Channel::LinkedIn:
    case Channel::Instagram:
    case Channel::Messenger:
        return QStringLiteral("Profile handle");
    case Channel::Telegram:
    case Channel::Discord:
    case Channel::Slack:
        return QStringLiteral("Chat / channel id");
    case Channel::WhatsApp:
    case Channel::Sms:
    case Channel::IMessage:
        break;
    }
    return QStringLiteral("Phone (e.g. +1 555 123 4567)");
}

bool ComposeController::recipientValid(Channel channel, const QString& recipient)
{
    const QString r = WAName::trimBlanks(recipient);
    switch (channel) {
    case Channel::WhatsApp:
    case Channel::Sms:
    case Channel::IMessage: {
        // Unicode's numeric characters count, in any script and including fractions; everything else is ignored.
        int numeric = 0;
        const QList<uint> scalars = r.toUcs4();
        for (const uint scalar : scalars) {
            if (QChar::isNumber(char32_t(scalar)))
                ++numeric;
        }
        return numeric > 4;
    }
    case Channel::Email:
        return r.contains(QLatin1Char('@')) && r.contains(QLatin1Char('.'));
    case Channel::LinkedIn:
    case Channel::Telegram:
    case Channel::Discord:
    case Channel::Slack:
    case Channel::Instagram:
    case Channel::Messenger:
        break;
    }
    return !r.isEmpty();
}

bool ComposeController::isRecipientValid() const
{
    return account().has_value() && recipientValid(channel(), m_recipient);
}

bool ComposeController::isValid() const
{
    return account().has_value() && isRecipientValid() && !WAName::trimBlanks(m_message).isEmpty();
}

void ComposeController::reset()
{
    setAccountId(std::nullopt);
    setRecipient(QString());
    setMessage(QString());
    setErrorText(QString());
}

void ComposeController::dismissError()
{
    setErrorText(QString());
}

void ComposeController::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

bool ComposeController::queueDraft()
{
    if (!isValid())
        return false;
    const Result<void> filed = m_submit ? m_submit(*account(), m_recipient, m_message) : Result<void>();
    setErrorText(filed.error());
    if (!filed.ok())
        return false;
    emit dismissRequested();
    return true;
}

void ComposeController::cancel()
{
    emit dismissRequested();
}
