#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One person or organisation of the user's address book, as far as the application reads it.
struct ContactCard
{
    QString formattedName;
    QString givenName;
    QString familyName;
    QString organization;
    // In the card's order.
    QStringList phones;
    QStringList emails;
    // Image bytes as stored in the card; empty when it has none.
    QByteArray photo;
};

// The user's address book, read whole and never written.
//
// Contract: fetch() blocks while it reads and is called on a worker thread, never on the GUI thread; it touches no
// QObject, so the owner only has to keep the backend alive until the call returns. `accessGranted` false means the
// address book could not be opened at all; a single card or file that cannot be read is skipped and the rest
// returned, in a stable order (address book, then file, then position in the file).
class ContactsBackend
{
public:
    struct Fetch
    {
        bool accessGranted = false;
        QList<ContactCard> cards;
    };

    virtual ~ContactsBackend() = default;

    virtual Fetch fetch() const = 0;
};
