// How an engine is launched: runtime, engine folder, script, heap size and environment per channel.

#include "engines/EngineManager.h"

#include "base/AppPaths.h"
#include "base/Channel.h"
#include "db/LocalDB.h"
#include "engines/AccountStore.h"
#include "engines/EngineProcess.h"
#include "engines/EngineSearchPath.h"
#include "engines/Keychain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString envBinary = QStringLiteral("/usr/bin/env");

struct ChannelScript
{
    const char* script;
    int heapMb;
};

ChannelScript scriptFor(Channel channel)
{
    switch (channel) {
    case Channel::WhatsApp:
        return { "src/main.ts", 384 };
    case Channel::LinkedIn:
        return { "src/linkedin-main.ts", 128 };
    case Channel::Email:
        return { "src/email-main.ts", 128 };
    case Channel::Telegram:
        return { "src/telegram-main.ts", 128 };
    case Channel::Discord:
        return { "src/discord-main.ts", 128 };
    case Channel::Slack:
        return { "src/slack-main.ts", 128 };
    case Channel::Instagram:
        return { "src/instagram-main.ts", 128 };
    case Channel::Messenger:
        return { "src/messenger-main.ts", 128 };
    case Channel::Sms:
        return { "src/twilio-main.ts", 128 };
    case Channel::IMessage:
        return { "src/imessage-main.ts", 128 };
    }
    return { "src/main.ts", 384 };
}

QString loginStateRoot(Channel channel)
{
    switch (channel) {
    case Channel::LinkedIn:
        return QStringLiteral(".pavonet-linkedin");
    case Channel::Instagram:
        return QStringLiteral(".pavonet-instagram");
    case Channel::Messenger:
        return QStringLiteral(".pavonet-messenger");
    default:
        return QStringLiteral(".whatsapp-baileys");
    }
}

bool loginStateExists(const Account& account)
{
    const std::optional<QString> folder = EngineManager::loginStateFolder(account);
    return folder && QFileInfo(*folder).isDir();
}

// A secret that holds a JSON object whose values are all texts; nothing when it is absent or anything else.
std::optional<QJsonObject> textObject(const std::optional<QString>& secret)
{
    if (!secret)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(secret->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isString())
            return std::nullopt;
    }
    return object;
}

void setIfPresent(QProcessEnvironment& env, const QString& name, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        env.insert(name, *value);
}

void setHidden(QProcessEnvironment& env, const QString& name, bool hidden)
{
    if (hidden)
        env.insert(name, QStringLiteral("1"));
    else
        env.remove(name);
}
} // namespace

QString EngineManager::nodePath()
{
    const QString configured = qEnvironmentVariable("PAVONET_NODE");
    if (!configured.isEmpty())
        return configured;
    for (const char* candidate : { "/usr/local/bin/node", "/usr/bin/node" }) {
        const QFileInfo info(QString::fromLatin1(candidate));
        if (info.isFile() && info.isExecutable())
            return info.filePath();
    }
    return envBinary;
}

QString EngineManager::engineDir()
{
    const QString configured = qEnvironmentVariable("PAVONET_ENGINE_DIR");
    if (!configured.isEmpty())
        return configured;
    // Installed beside the binary's share folder, the way the resources travel with the application.
    const QString installed
        = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pavonet/engine"));
    if (QFileInfo::exists(installed + QStringLiteral("/src/main.ts")))
        return installed;
    return AppPaths::dataFile(QStringLiteral("engine"));
}

std::optional<QString> EngineManager::loginStateFolder(const Account& account)
{
    // The slug comes from a file that other programs can write: "..", "" or "a/b" must never name a folder.
    if (!AccountStore::isValidSlug(account.slug))
        return std::nullopt;
    return QDir::homePath() + QLatin1Char('/') + loginStateRoot(channelOf(account)) + QLatin1Char('/') + account.slug;
}

bool EngineManager::needsSecret(const Account& account)
{
    switch (channelOf(account)) {
    case Channel::Email:
    case Channel::Telegram:
    case Channel::Discord:
    case Channel::Slack:
    case Channel::Sms:
        return true;
    default:
        return false;
    }
}

EngineLaunch EngineManager::launchFor(const Account& account, const std::optional<QString>& secretValue) const
{
    const Channel channel = channelOf(account);
    const ChannelScript script = scriptFor(channel);
    const QString folder = engineDir();

    EngineLaunch launch;
    launch.workingDirectory = folder;
    launch.databasePath = m_db->path();
    launch.program = nodePath();
    if (launch.program == envBinary)
        launch.arguments << QStringLiteral("node");
    launch.arguments << QStringLiteral("--max-old-space-size=%1").arg(script.heapMb)
                     << QStringLiteral("--max-semi-space-size=2") << QStringLiteral("--experimental-strip-types")
                     << QStringLiteral("--no-warnings") << folder + QLatin1Char('/') + QLatin1String(script.script);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOG_LEVEL"), QStringLiteral("info"));
    const QString& slug = account.slug;
    const auto secret = [&] { return secretValue; };
    switch (channel) {
    case Channel::WhatsApp:
        env.insert(QStringLiteral("WHATSAPP_ACCOUNT_NAME"), slug);
        break;
    case Channel::LinkedIn:
        env.insert(QStringLiteral("LINKEDIN_ACCOUNT_NAME"), slug);
        setHidden(env, QStringLiteral("LINKEDIN_HIDDEN"), loginStateExists(account));
        setIfPresent(env, QStringLiteral("LINKEDIN_CHROME_PROFILE"), account.chromeProfile);
        break;
    case Channel::Email:
        env.insert(QStringLiteral("EMAIL_USER"), account.email.value_or(QString()));
        env.insert(QStringLiteral("EMAIL_PASS"), secret().value_or(QString()));
        break;
    case Channel::Telegram:
        env.insert(QStringLiteral("TELEGRAM_BOT_TOKEN"), secret().value_or(QString()));
        break;
    case Channel::Discord:
        env.insert(QStringLiteral("DISCORD_BOT_TOKEN"), secret().value_or(QString()));
        break;
    case Channel::Slack:
        if (const std::optional<QJsonObject> tokens = textObject(secret())) {
            env.insert(QStringLiteral("SLACK_APP_TOKEN"), tokens->value(QLatin1StringView("app")).toString());
            env.insert(QStringLiteral("SLACK_BOT_TOKEN"), tokens->value(QLatin1StringView("bot")).toString());
        }
        break;
    case Channel::Instagram:
    case Channel::Messenger: {
        const QString mode = channel == Channel::Instagram ? QStringLiteral("instagram") : QStringLiteral("messenger");
        env.insert(QStringLiteral("META_MODE"), mode);
        env.insert(QStringLiteral("META_ACCOUNT_NAME"), slug);
        setHidden(env, QStringLiteral("META_HIDDEN"), loginStateExists(account));
        setIfPresent(env, QStringLiteral("META_CHROME_PROFILE"), account.chromeProfile);
        break;
    }
    case Channel::Sms:
        if (const std::optional<QJsonObject> twilio = textObject(secret())) {
            env.insert(QStringLiteral("TWILIO_SID"), twilio->value(QLatin1StringView("sid")).toString());
            env.insert(QStringLiteral("TWILIO_AUTH"), twilio->value(QLatin1StringView("auth")).toString());
            env.insert(QStringLiteral("TWILIO_FROM"), twilio->value(QLatin1StringView("from")).toString());
        }
        break;
    case Channel::IMessage:
        break;
    }
    env.remove(QStringLiteral("MCP_HTTP_PORT"));
    extendEngineSearchPath(env);
    launch.environment = env;
    return launch;
}
