#pragma once

#include <QList>
#include <QString>

// The local-access rows: which local apps Pavonet reaches on this computer and how it checks them. Linux has no
// scripting bridge to other apps, so only the address book, read from its vCard folder, can be reached; the other
// rows report why not, each time they are checked. A probe is chosen by the row's fixed kind, never by a name or any
// other text.
struct LocalAccessProbe
{
    enum class App { Mail, Reminders, Contacts, Notes, Messages };

    struct Outcome
    {
        bool ok = false;
        QString detail;

        bool operator==(const Outcome&) const = default;
    };

    // Output beyond this many characters is cut from a row's detail.
    static constexpr int detailOutputChars = 60;

    // The rows in display order; Messages last, below its own divider.
    static QList<App> apps();
    static QString name(App app);
    // The standing line of a row before it is checked.
    static QString sub(App app);
    static QString buttonTitle(App app, bool connected);
    // Blocks while it reads the folder: call it on a worker. `contactsFolder` is the vCard folder Pavonet reads.
    static Outcome probe(App app, const QString& contactsFolder);
};
