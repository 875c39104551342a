#pragma once

#include "AI/JexAI.h"
#include "AI/JexDraftService.h"
#include "AI/TranslationService.h"
#include "base/Channel.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "doubles/FakeEngine.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"
#include "engines/AccountStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "inbox/InboxController.h"
#include "inbox/InboxServices.h"

#include "TestWait.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

// What the inbox's controllers work over: a fresh database file, a real engine manager whose engines are the fake
// runtime, and the draft dispatcher over it. The accounts file is private to the fixture; the scheduler's clock (the
// inbox's "now") moves only when a test says so. Declared in this order so the dispatcher and the manager go before
// the environment is restored; fixtures derived from it add their controllers, which go before all of it.
struct InboxStores
{
    FakeEngine fake;
    // The application's connection, which the manager and the controllers use, and the raw connection of an engine.
    TempDatabase database;
    FakeSecretStore secrets;
    Keychain keychain { secrets };
    ManualScheduler scheduler { QDateTime(QDate(2026, 1, 15), QTime(12, 0)).toMSecsSinceEpoch() };
    QTemporaryDir accountsDir;
    AccountStore store { accountsDir.filePath(QStringLiteral("accounts.json")) };
    EngineManager manager { database.db(), keychain, scheduler, &store };
    DraftDispatcher dispatcher { database.db(), manager };
    // The assistant, its drafting and translation as the screens get them: no on-device model (the command-line
    // assistant answers when a test installs one), no translator, no picture caches.
    const JexAI ai;
    JexDraftService drafts { ai };
    TranslationService translation;

    LocalDB& db() { return database.db(); }
    InboxServices services() { return { ai, drafts, translation }; }

    // An account in the store; with `start`, its fake engine runs.
    Account addAccount(const QString& name, Channel channel = Channel::WhatsApp, bool start = false)
    {
        const Account account = store.add(name, channel);
        if (start)
            manager.start(account);
        return account;
    }

    // The conversation "wa:<account>:<chat>" of the contact "ct:<channel>:<chat>", with its newest time and unread.
    QString addConversation(const QString& channel, const QString& account, const QString& chat, const QString& title,
                            qint64 lastTs, int unread = 0)
    {
        const QString id = ContactQueries(db()).ensureConversation(channel, account, chat, title).value();
        database.engineExec(QStringLiteral("UPDATE unified_conversation SET last_ts=%1, unread=%2 WHERE id='%3';")
                                .arg(lastTs)
                                .arg(unread)
                                .arg(id));
        return id;
    }

    void addMessage(const QString& conversationId, const QString& id, qint64 ts, const QString& body,
                    const QString& direction = QStringLiteral("IN"))
    {
        database.engineExec(QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, ts, "
                                           "provider_msg_id) VALUES('%1', '%2', '%3', '%4', %5, '%6');")
                                .arg(id, conversationId, direction, body)
                                .arg(ts)
                                .arg(id.section(QLatin1Char(':'), -1)));
    }

    // Lets the controllers come to rest: every read they started has ended and its result was applied or dropped, and
    // no reload waits for its turn (the reads of one round may schedule the next).
    void settle()
    {
        for (int round = 0; round < 5; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }

    // Waits for the reload an engine revision causes. The first revision after a quiet spell reloads at once, later
    // ones when the inbox's interval has passed on its clock: the clock is moved past it first.
    bool waitForRevisionReload(QSignalSpy& reloads)
    {
        scheduler.advance(InboxController::revisionReloadIntervalMs);
        return reloads.wait(TestWait::timeoutMs);
    }

    static QStringList ids(const QList<ContactRow>& rows)
    {
        QStringList list;
        for (const ContactRow& row : rows)
            list << row.id;
        return list;
    }

    // The commands of one kind that the engine of an account read (any account when the slug is empty), oldest
    // first.
    QList<QJsonObject> commands(const QString& cmd, const QString& slug = QString()) const
    {
        QHash<qint64, QString> slugOfPid;
        for (const QJsonObject& launch : fake.launches()) {
            const QJsonObject env = launch.value(QStringLiteral("env")).toObject();
            slugOfPid.insert(qint64(launch.value(QStringLiteral("pid")).toDouble()),
                             env.value(QStringLiteral("WHATSAPP_ACCOUNT_NAME")).toString());
        }
        QList<QJsonObject> matching;
        for (const QJsonObject& record : fake.records(QStringLiteral("command"))) {
            const QJsonObject command
                = QJsonDocument::fromJson(record.value(QStringLiteral("line")).toString().toUtf8()).object();
            const QString from = slugOfPid.value(qint64(record.value(QStringLiteral("pid")).toDouble()));
            if (command.value(QStringLiteral("cmd")).toString() == cmd && (slug.isEmpty() || from == slug))
                matching << command;
        }
        return matching;
    }
};

// An inbox screen's controller, with its thread, over the stores.
struct InboxFixture : InboxStores
{
    InboxController inbox { database.db(), manager, dispatcher, store, scheduler };

    InboxFixture() { inbox.setChannelLabel(&channelShortLabel); }

    // Reloads and waits until the result is applied and the inbox has come to rest.
    void reloadNow()
    {
        QSignalSpy done(&inbox, &InboxController::reloadCompleted);
        inbox.reload();
        QVERIFY(done.wait(TestWait::timeoutMs));
        settle();
    }
};

inline qint64 msAt(int day, int hour)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, 0)).toMSecsSinceEpoch();
}
