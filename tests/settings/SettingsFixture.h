#pragma once

#include "AI/JexAI.h"
#include "db/LocalDB.h"
#include "doubles/FakeEngine.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"
#include "engines/AccountStore.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "platform/SecretStore.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// The Settings screen's controller over real stores: the account file in a private folder, an engine manager whose
// engines are the fake runtime (its home folder holds their saved sessions) with its draft dispatcher on a fresh
// database, and the given secret store (the in-memory fake unless a test brings the real one). Declared in this order
// so the dispatcher and the manager go before the environment is restored.
struct SettingsFixture
{
    explicit SettingsFixture(SecretStore* secretStore = nullptr)
        : secrets(secretStore ? secretStore : &fakeSecrets)
    {
        controller.setApprovals(&approvals);
    }

    FakeEngine fake;
    TempDatabase database;
    FakeSecretStore fakeSecrets;
    SecretStore* secrets;
    Keychain keychain { *secrets };
    ManualScheduler scheduler;
    QTemporaryDir folder;
    AccountStore store { folder.filePath(QStringLiteral("accounts.json")) };
    EngineManager engine { database.db(), keychain, scheduler, &store };
    DraftDispatcher dispatcher { database.db(), engine };
    // Not attached: a test that needs the agent decisions attaches it to the draft dispatcher.
    ApprovalsStore approvals { database.db() };
    // No on-device model: the command-line assistant answers when a test installs one.
    const JexAI ai;
    SettingsController controller { database.db(), store, engine, dispatcher, keychain, ai };

    // A credential sheet's completion, waited for: the secret store answers on a worker.
    Result<void> connectAccount(ConnectSheetKind kind, const QStringList& values)
    {
        std::optional<Result<void>> answer;
        controller.connectAccount(kind, values, [&answer](Result<void> done) { answer = std::move(done); });
        if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 5000))
            return Failure { QStringLiteral("the secret store never answered") };
        return *answer;
    }

    // The environment of the newest engine launch.
    QJsonObject lastLaunchEnvironment() const
    {
        const QList<QJsonObject> launches = fake.launches();
        return launches.isEmpty() ? QJsonObject() : launches.last().value(QStringLiteral("env")).toObject();
    }
    // Every argument of every launch: secrets must never be among them.
    QStringList allArguments() const
    {
        QStringList arguments;
        for (const QJsonObject& launch : fake.launches()) {
            for (const QJsonValue& value : launch.value(QStringLiteral("argv")).toArray())
                arguments << value.toString();
        }
        return arguments;
    }
};

// The card of the open section with this title, or none.
inline SettingsCard* card(SettingsView& view, const QString& title)
{
    for (SettingsCard* card : view.sectionContent()->findChildren<SettingsCard*>()) {
        if (card->title() == title)
            return card;
    }
    return nullptr;
}
