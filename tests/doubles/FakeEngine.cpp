#include "doubles/FakeEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
const char* const variables[]
    = { "PAVONET_NODE", "PAVONET_ENGINE_DIR", "FAKE_ENGINE_RECORD", "FAKE_ENGINE_SCENARIO", "HOME" };

void writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}
} // namespace

FakeEngine::FakeEngine()
{
    for (const char* name : variables) {
        m_saved.append({ name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt });
    }
    const QString engine = engineDir();
    for (const char* script :
         { "main.ts", "linkedin-main.ts", "email-main.ts", "telegram-main.ts", "discord-main.ts", "slack-main.ts",
           "instagram-main.ts", "messenger-main.ts", "twilio-main.ts", "imessage-main.ts", "qorv-mcp.ts" })
        writeFile(engine + QStringLiteral("/src/") + QLatin1String(script), QString());
    QDir().mkpath(homeDir());
    qputenv("PAVONET_NODE", QFile::encodeName(program()));
    qputenv("PAVONET_ENGINE_DIR", QFile::encodeName(engine));
    qputenv("FAKE_ENGINE_RECORD", QFile::encodeName(m_root.filePath(QStringLiteral("record.jsonl"))));
    qputenv("HOME", QFile::encodeName(homeDir()));
    qunsetenv("FAKE_ENGINE_SCENARIO");
}

FakeEngine::~FakeEngine()
{
    for (const auto& [name, value] : std::as_const(m_saved)) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString FakeEngine::program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fake_engine");
}

QString FakeEngine::engineDir() const
{
    return m_root.filePath(QStringLiteral("engine"));
}

QString FakeEngine::homeDir() const
{
    return m_root.filePath(QStringLiteral("home"));
}

void FakeEngine::setScenario(const QString& steps)
{
    const QString path = m_root.filePath(QStringLiteral("scenario.txt"));
    writeFile(path, steps);
    qputenv("FAKE_ENGINE_SCENARIO", QFile::encodeName(path));
}

void FakeEngine::setScriptScenario(const QString& script, const QString& steps)
{
    writeFile(engineDir() + QLatin1Char('/') + script + QStringLiteral(".scenario"), steps);
}

QList<QJsonObject> FakeEngine::records(const QString& kind) const
{
    QFile file(m_root.filePath(QStringLiteral("record.jsonl")));
    QList<QJsonObject> found;
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.value(QStringLiteral("kind")).toString() == kind)
            found << record;
    }
    return found;
}

QList<QByteArray> FakeEngine::commandLines() const
{
    QList<QByteArray> lines;
    for (const QJsonObject& record : records(QStringLiteral("command")))
        lines << record.value(QStringLiteral("line")).toString().toUtf8();
    return lines;
}

QList<QJsonObject> FakeEngine::commands() const
{
    QList<QJsonObject> parsed;
    for (const QByteArray& line : commandLines())
        parsed << QJsonDocument::fromJson(line).object();
    return parsed;
}
