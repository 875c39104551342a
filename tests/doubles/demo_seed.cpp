// Fills a private profile for scripts/demo: one account per channel in accounts.json, a few hundred ordinary
// conversations stored through the same ingestion the engines' messages take, drafts waiting for approval, a few work
// items, and for each channel's engine script a scenario for the fake engine runtime: it comes online, reports what it
// sends back as a real engine does, and brings a new message a little later.
//
//   demo_seed <data folder> <engine folder>

#include "base/Channel.h"
#include "db/DigestQueries.h"
#include "db/DraftQueries.h"
#include "db/IngestQueries.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "engines/AccountStore.h"
#include "engines/IngestBurst.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {
constexpr int conversationsPerChannel = 30;

const char* const firstNames[]
    = { "Ana",   "Ben",  "Chloe", "Dmitri", "Elena", "Farid", "Grace", "Hugo",   "Ines",   "Jonas",
        "Keiko", "Liam", "Maya",  "Noah",   "Olga",  "Pablo", "Quinn", "Rosa",   "Sami",   "Tara",
        "Umar",  "Vera", "Wen",   "Xavier", "Yara",  "Zoe",   "Aiden", "Bianca", "Carlos", "Daria" };
const char* const lastNames[] = { "Silva", "Okafor", "Martin", "Ivanov", "Rossi", "Haddad", "Kim",  "Laurent",
                                  "Costa", "Berg",   "Tanaka", "Walsh",  "Patel", "Meyer",  "Novak" };
const char* const lines[] = {
    "Hi! Are we still on for Thursday?",
    "Sure, Thursday at 10 works for me.",
    "Could you send me the latest proposal when you get a chance?",
    "Sent it over just now, let me know what you think.",
    "Thanks, looks good. One question about the pricing on page 3.",
    "Happy to walk you through it on a quick call.",
    "Great, talk soon.",
    "Quick reminder about the invoice from last month.",
    "On it, you'll have it by Friday.",
    "Loved the demo yesterday, the team is excited.",
    "Can we move our meeting to next week?",
    "No problem, how about Tuesday afternoon?",
};

struct ChannelSeed
{
    Channel channel;
    const char* account;
    const char* script;
};

const ChannelSeed channels[] = {
    { Channel::WhatsApp, "Phone", "main.ts" },
    { Channel::LinkedIn, "LinkedIn", "linkedin-main.ts" },
    { Channel::Email, "Work mail", "email-main.ts" },
    { Channel::Telegram, "Telegram bot", "telegram-main.ts" },
    { Channel::Discord, "Discord bot", "discord-main.ts" },
    { Channel::Slack, "Team Slack", "slack-main.ts" },
    { Channel::Instagram, "Instagram", "instagram-main.ts" },
    { Channel::Messenger, "Messenger", "messenger-main.ts" },
    { Channel::Sms, "Office number", "twilio-main.ts" },
    { Channel::IMessage, "My phone", "imessage-main.ts" },
};

QString personName(int channelIndex, int i)
{
    // Neighbouring conversations of one channel and the newest ones of all channels get other names.
    const int n = channelIndex * 7 + i;
    return QString::fromLatin1(firstNames[n % std::size(firstNames)]) + QLatin1Char(' ')
        + QString::fromLatin1(lastNames[(channelIndex + i * 4) % std::size(lastNames)]);
}

QString chatOf(Channel channel, int i)
{
    return channel == Channel::Email ? QStringLiteral("person%1@example.com").arg(i)
                                     : QStringLiteral("%1-chat-%2").arg(channelRawValue(channel).toLower()).arg(i);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

int fail(const char* what)
{
    std::fprintf(stderr, "demo_seed: %s\n", what);
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return fail("usage: demo_seed <data folder> <engine folder>");
    const QDir data(QString::fromLocal8Bit(argv[1]));
    const QDir engine(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(data.path());

    AccountStore store(data.filePath(QStringLiteral("accounts.json")));
    LocalDB db(data.filePath(QStringLiteral("qorvlocal.db")));
    IngestQueries writes(db);
    IngestBurst::Memory memory;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QStringList conversations;

    for (int c = 0; c < int(std::size(channels)); ++c) {
        const ChannelSeed& seed = channels[c];
        Account account = store.add(QString::fromLatin1(seed.account), seed.channel);
        // The demo has no MCP server to run.
        account.mcpEnabled = false;
        store.update(account);

        IngestJob job;
        job.accountId = account.id;
        job.slug = account.slug;
        job.channel = channelRawValue(seed.channel);
        job.photoAccount = account.slug;
        for (int i = 0; i < conversationsPerChannel; ++i) {
            const int messages = 2 + (i * 7 + c) % 6;
            // Spread over the last two weeks, the newest conversations first.
            const qint64 last = now - qint64(c + i * std::size(channels)) * 37 * 60 * 1000;
            for (int m = 0; m < messages; ++m) {
                MessageEvent message;
                message.convExternalId = chatOf(seed.channel, i);
                message.convTitle = personName(c, i);
                message.sender = message.convExternalId;
                message.body = QString::fromLatin1(lines[(i + m) % std::size(lines)]);
                message.providerMsgId = QStringLiteral("demo-%1-%2-%3").arg(c).arg(i).arg(m);
                message.direction = m % 2 ? QStringLiteral("OUT") : QStringLiteral("IN");
                message.ts = last - qint64(messages - 1 - m) * 11 * 60 * 1000;
                message.historical = i >= 4;
                job.events << EngineEvent(message);
            }
        }
        LocalDB::Transaction transaction(db);
        IngestBurst burst(db, writes, job, memory);
        if (!burst.apply() || !transaction.commit())
            return fail("storing the conversations failed");

        // The engine comes online, then a new message arrives in the newest conversation.
        QJsonObject online { { QStringLiteral("type"), QStringLiteral("status") },
                             { QStringLiteral("state"), QStringLiteral("open") },
                             { QStringLiteral("user"), QString::fromLatin1(seed.account) } };
        QJsonObject fresh { { QStringLiteral("type"), QStringLiteral("message") },
                            { QStringLiteral("convExternalId"), chatOf(seed.channel, 0) },
                            { QStringLiteral("convTitle"), personName(c, 0) },
                            { QStringLiteral("sender"), chatOf(seed.channel, 0) },
                            { QStringLiteral("body"), QStringLiteral("Just landed, see you at the meeting!") },
                            { QStringLiteral("providerMsgId"), QStringLiteral("demo-live-%1").arg(c) } };
        const QByteArray scenario = "echo-sends\nevent " + QJsonDocument(online).toJson(QJsonDocument::Compact)
            + "\npause " + QByteArray::number(20'000 + c * 3'000) + "\nevent "
            + QJsonDocument(fresh).toJson(QJsonDocument::Compact) + '\n';
        const QString script = engine.filePath(QStringLiteral("src/") + QString::fromLatin1(seed.script));
        if (!writeFile(script, {}) || !writeFile(script + QStringLiteral(".scenario"), scenario))
            return fail("writing the engine folder failed");
    }

    // Drafts waiting for approval in a few of the newest conversations.
    QStringList newest;
    for (const InboxGlanceRow& row : DigestQueries(db).fetchInboxGlance(6))
        newest << row.id;
    DraftQueries drafts(db);
    const char* const draftTexts[] = { "Thanks for the update! I'll review the contract tonight and get back to you.",
                                       "Yes, Tuesday at 3pm works. I'll send an invite.",
                                       "Here is the deck from today's call, let me know if anything is missing." };
    for (int i = 0; i < newest.size(); ++i) {
        if (!drafts.queueDraft(newest.at(i), QString::fromLatin1(draftTexts[i % 3]), QStringLiteral("demo")).ok())
            return fail("queueing a draft failed");
    }

    WorkQueries work(db);
    const char* const items[][3] = { { "ops", "Renew the office lease", "high" },
                                     { "gtm", "Follow up with three warm leads", "medium" },
                                     { "cx", "Answer the billing question from Acme", "high" },
                                     { "dev", "Review the onboarding checklist", "low" },
                                     { "ops", "Book travel for the offsite", "medium" } };
    for (const auto& item : items) {
        NewWorkItem row;
        row.module = QString::fromLatin1(item[0]);
        row.kind = QStringLiteral("task");
        row.title = QString::fromLatin1(item[1]);
        row.status = QStringLiteral("open");
        row.priority = QString::fromLatin1(item[2]);
        row.owner = QStringLiteral("me");
        row.source = QStringLiteral("demo");
        if (!work.insertWorkItem(row).ok())
            return fail("storing a work item failed");
    }
    std::printf("seeded %d conversations, %d drafts and %d work items\n",
                int(std::size(channels)) * conversationsPerChannel, int(newest.size()), int(std::size(items)));
    return 0;
}
