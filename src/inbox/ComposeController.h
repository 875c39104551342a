#pragma once

#include "base/Channel.h"
#include "engines/Account.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class AccountStore;

// The compose sheet's three inputs (account, recipient, message) and whether they may be queued. "Queue draft" hands
// them over untrimmed through `submitted` and closes the sheet; the inbox files the draft. The picker entries'
// channel names (channelName of the account's channel) are the view's. GUI thread only.
class ComposeController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString recipient READ recipient WRITE setRecipient NOTIFY recipientChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY validityChanged)

public:
    // The store outlives the controller; its accounts (paused ones too) are offered in store order.
    explicit ComposeController(AccountStore& store, QObject* parent = nullptr);

    const QList<Account>& accounts() const;
    // The picked account id; none until the user picks one.
    const std::optional<QUuid>& accountId() const { return m_accountId; }
    void setAccountId(const std::optional<QUuid>& id);
    // The picked account, else the first; none without accounts.
    std::optional<Account> account() const;
    // The channel of account(); WhatsApp without an account or for an unknown code.
    Channel channel() const;

    QString recipient() const { return m_recipient; }
    void setRecipient(const QString& recipient);
    QString message() const { return m_message; }
    void setMessage(const QString& message);

    // The recipient field's placeholder for the picked account's channel.
    QString recipientPlaceholder() const { return recipientPlaceholder(channel()); }
    static QString recipientPlaceholder(Channel channel);
    // Phone channels need at least 5 numeric characters, e-mail an "@" and a ".", the rest any non-blank text.
    static bool recipientValid(Channel channel, const QString& recipient);
    bool isRecipientValid() const;
    // An account, a valid recipient and a message that is not blank.
    bool isValid() const;

    // A new presentation: no account picked, empty texts.
    void reset();

public slots:
    // "Queue draft": when valid, hands the inputs over and asks to close; false (and nothing) otherwise.
    bool queueDraft();
    // "Cancel": asks to close; nothing is handed over.
    void cancel();

signals:
    void accountIdChanged();
    void recipientChanged();
    void messageChanged();
    // isValid() or the placeholder may have changed (inputs, picked account or the store's accounts).
    void validityChanged();
    void submitted(const Account& account, const QString& recipient, const QString& message);
    void dismissRequested();

private:
    AccountStore& m_store;
    std::optional<QUuid> m_accountId;
    QString m_recipient;
    QString m_message;
};
