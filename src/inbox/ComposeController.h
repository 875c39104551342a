#pragma once

#include "base/Channel.h"
#include "base/Result.h"
#include "engines/Account.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class AccountStore;

// The compose sheet's three inputs (account, recipient, message) and whether they may be queued. "Queue draft" hands
// them over untrimmed to `submit`, which files the draft (the inbox's), and closes the sheet once it is filed; one
// that could not be filed keeps the sheet open with the inputs as typed and the failure in errorText(), for another
// press. The picker entries' channel names (channelName of the account's channel) are the view's. GUI thread only.
class ComposeController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString recipient READ recipient WRITE setRecipient NOTIFY recipientChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY validityChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using Submit
        = std::function<Result<void>(const Account& account, const QString& recipient, const QString& message)>;

    // The store outlives the controller; its accounts (paused ones too) are offered in store order.
    ComposeController(AccountStore& store, Submit submit, QObject* parent = nullptr);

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

    // Why the last "Queue draft" filed nothing; empty when it did, or since a new presentation or a dismissal.
    const QString& errorText() const { return m_errorText; }
    void dismissError();

    // A new presentation: no account picked, empty texts, no failure.
    void reset();

public slots:
    // "Queue draft": when valid, hands the inputs over and, once they are filed, asks to close. False when invalid
    // (nothing handed over) or not filed (the inputs stay).
    bool queueDraft();
    // "Cancel": asks to close; nothing is handed over.
    void cancel();

signals:
    void accountIdChanged();
    void recipientChanged();
    void messageChanged();
    // isValid() or the placeholder may have changed (inputs, picked account or the store's accounts).
    void validityChanged();
    void errorTextChanged();
    void dismissRequested();

private:
    void setErrorText(const QString& text);

    AccountStore& m_store;
    Submit m_submit;
    std::optional<QUuid> m_accountId;
    QString m_recipient;
    QString m_message;
    QString m_errorText;
};
