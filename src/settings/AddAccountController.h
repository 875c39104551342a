#pragma once

#include "engines/Account.h"

#include <QObject>
#include <QString>

#include <optional>

class AccountStore;

// The add-account sheet: the name of a new WhatsApp account, and adding it through the account store, which makes
// its slug unique. Starting the new engine and pairing it are the presenter's (it hears `accountAdded`). GUI thread.
class AddAccountController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)

public:
    explicit AddAccountController(AccountStore& store, QObject* parent = nullptr);

    // The typed name, kept as typed (also across Cancel).
    QString name() const { return m_name; }
    void setName(const QString& name);
    // "Add" is enabled: the name is not blank once spaces and tabs are trimmed from both ends.
    bool canAdd() const;

public slots:
    // "Add": adds a WhatsApp account with the name as typed, clears the name, announces the account and asks to
    // close; nothing while canAdd() is false.
    std::optional<Account> add();
    // "Cancel": asks to close; the name stays.
    void cancel();

signals:
    void nameChanged();
    void canAddChanged();
    void accountAdded(const Account& account);
    void dismissRequested();

private:
    AccountStore& m_store;
    QString m_name;
};
