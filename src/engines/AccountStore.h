#pragma once

#include "engines/Account.h"

#include <QList>
#include <QObject>

// The list of connected accounts for the whole run.
class AccountStore final : public QObject
{
    Q_OBJECT

public:
    explicit AccountStore(QObject* parent = nullptr);

    const QList<Account>& accounts() const { return m_accounts; }

signals:
    void accountsChanged();

private:
    QList<Account> m_accounts;
};
