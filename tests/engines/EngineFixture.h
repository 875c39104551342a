#pragma once

#include "db/LocalDB.h"
#include "doubles/FakeEngine.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/FakeSystemNotifier.h"
#include "doubles/ManualScheduler.h"
#include "doubles/RecordingBadgeSink.h"
#include "doubles/TempDatabase.h"
#include "engines/Account.h"
#include "engines/ContactsBridge.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "engines/Notifier.h"
#include "platform/VdirContactsBackend.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

// An engine manager whose engines are the fake runtime, whose database is a fresh file and whose restart delays pass
// only when the test says so, with the draft dispatcher over it. `database` reads the same file (its own connection,
// and one standing in for an engine); notifications go through a real Notifier to a fake desktop, the badge is
// recorded, and the address book is the vdir folder `addressBook` (empty until a test writes cards and loads
// `contacts`). Declared in this order so the dispatcher and the manager (and its children) go before the environment
// is restored.
struct EngineFixture
{
    FakeEngine fake;
    // The application's connection, which the manager uses, and the raw connection of an engine.
    TempDatabase database;
    FakeSecretStore secrets;
    Keychain keychain { secrets };
    ManualScheduler scheduler;
    FakeSystemNotifier desktop;
    Notifier notifier { &desktop, scheduler };
    RecordingBadgeSink badge;
    QTemporaryDir addressBook;
    ContactsBridge contacts { std::make_unique<VdirContactsBackend>(addressBook.path()) };
    EngineManager manager { database.db(), keychain, scheduler, nullptr, &notifier, &contacts, &badge };
    DraftDispatcher dispatcher { database.db(), manager };

    static Account account(const QString& slug, std::optional<QString> channelRaw = std::nullopt)
    {
        Account account;
        account.id = QUuid::createUuid();
        account.name = slug;
        account.slug = slug;
        account.mcpPort = 8790;
        account.channelRaw = std::move(channelRaw);
        return account;
    }

    WAStatus status(const Account& account) const { return manager.runtime(account.id).status; }
    int launchCount() const { return int(fake.launches().size()); }
};

inline qint64 recordPid(const QJsonObject& record)
{
    return qint64(record.value(QStringLiteral("pid")).toDouble());
}

// Whether a process of that id still runs; a zombie that nobody has reaped yet counts as ended.
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.size() > end + 2 && line.at(end + 2) != 'Z' && line.at(end + 2) != 'X';
}
