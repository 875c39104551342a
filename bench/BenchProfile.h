#pragma once

#include "BenchHome.h"
#include "InboxBenchData.h"

#include "base/AppPaths.h"
#include "engines/AccountStore.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFile>

// The data folder of a long-used install, for benchmarks that run the whole application: a copy of the generated
// 200,000-message database and one WhatsApp account. The engines' runtime is a program that does not exist, so no
// engine starts and nothing else writes the file. Call after BenchHome and the QApplication are made.
inline bool benchLongUsedProfile()
{
    const QString folder
        = qEnvironmentVariable("PAVONET_BENCH_DATA", QDir::tempPath() + QStringLiteral("/pavonet-bench"));
    QDir().mkpath(folder);
    const QString generated = folder + QStringLiteral("/inbox-200k.db");
    if (!InboxBenchData::medium().ensure(generated))
        return false;
    QDir().mkpath(AppPaths::dataFolder());
    const QString copy = AppPaths::dataFile(QStringLiteral("qorvlocal.db"));
    QFile::remove(copy);
    if (!QFile::copy(generated, copy))
        return false;
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    AccountStore(AppPaths::dataFile(QStringLiteral("accounts.json"))).add(QStringLiteral("Bench"), Channel::WhatsApp);
    qputenv("PAVONET_NODE", QFile::encodeName(QDir::tempPath() + QStringLiteral("/pavonet-bench-no-runtime")));
    return true;
}

// A secret store with nothing in it, or with a session token alone: the application starts signed out, as on a
// fresh machine, or signed in.
class BenchSecrets final : public SecretStore
{
public:
    explicit BenchSecrets(bool signedIn = false)
        : m_signedIn(signedIn)
    {
    }
    std::optional<QString> lookup(const QString&, const QString& account) override
    {
        if (m_signedIn && account == QLatin1String("companion.jwt"))
            return QStringLiteral("bench.e30.signature");
        return std::nullopt;
    }
    bool store(const QString&, const QString&, const QString&, const QString&) override { return false; }
    bool remove(const QString&, const QString&) override { return true; }

private:
    bool m_signedIn;
};
