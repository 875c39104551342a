#pragma once

#include "base/WorkerRead.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ContactsBackend;

// The address-book index: names and photos by phone number, built once from the contacts backend and used when an
// engine learns the number behind a chat. It never writes to the address book and keeps nothing on disk.
class ContactsBridge final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    struct Entry
    {
        QString name;
        QByteArray image;
    };

    // Numbers with fewer digits than this are neither indexed nor looked up.
    static constexpr qsizetype minimumDigits = 7;

    explicit ContactsBridge(std::unique_ptr<ContactsBackend> backend, QObject* parent = nullptr);

    // Reads the address book off the GUI thread and installs the new index whole. `completion`, when given, runs
    // once on the GUI thread at the end of the newest load, also when access was denied (the index then stays as it
    // was).
    void load(std::function<void()> completion = {});

    // The entry of the number: by all its digits, else by its last nine digits against the keys' last nine.
    std::optional<Entry> match(const QString& phone) const;

    bool isReady() const { return m_ready; }
    qsizetype size() const { return m_index.size(); }

    // The characters of the text that are numbers (Unicode), in order.
    static QString normalize(const QString& text);

signals:
    void readyChanged(bool ready);

private:
    // Shared with the builds still reading through it, which may outlive this object.
    std::shared_ptr<const ContactsBackend> m_backend;
    QHash<QString, Entry> m_index;
    bool m_ready = false;
    WorkerRead m_build { this };
};
