#pragma once

#include "base/Channel.h"
#include "engines/Account.h"

#include <QList>
#include <QObject>

// The list of connected accounts for the whole run, kept in the accounts file. The file is read once, when the
// store is made, and rewritten whole after every change; the GUI thread only.
class AccountStore final : public QObject
{
    Q_OBJECT

public:
    static constexpr int firstPort = 8790;

    // The accounts file in the application's data folder.
    explicit AccountStore(QObject* parent = nullptr);
    explicit AccountStore(const QString& filePath, QObject* parent = nullptr);

    const QList<Account>& accounts() const { return m_accounts; }
    QString filePath() const { return m_filePath; }

    // Creates, appends and saves an account of the channel and returns it.
    Account add(const QString& name, Channel channel);
    // Removes every account with the same id, then saves (also when none matched).
    void remove(const Account& account);
    // Replaces the first account with the same id and saves; nothing happens when no account has it.
    void update(const Account& account);
    int nextFreePort() const;

    // The slug a name starts from before it is made unique: lower case, runs of other characters as one hyphen.
    static QString slugBase(const QString& name);
    // Whether a slug has the form that add() gives (lower-case letters and digits, single inner hyphens); only such a
    // slug may be joined to a folder path.
    static bool isValidSlug(const QString& slug);

signals:
    void accountsChanged();

private:
    void load();
    void save();
    bool keepUnreadableFileAside();
    QString uniqueSlug(const QString& base) const;

    QString m_filePath;
    QList<Account> m_accounts;
    // The file on disk could not be read as accounts; it is moved aside before anything is written over it.
    bool m_unreadableFile = false;
};
