#include "doubles/FakeCodex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

FakeCodex::FakeCodex(bool installed)
    : m_oldHome(qgetenv("HOME"))
    , m_oldPath(qgetenv("PATH"))
{
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // The fake's own modes need only these; a real codex elsewhere on PATH is never reached.
    qputenv("PATH", "/usr/bin:/bin");
    qputenv("FAKE_CODEX_RECORD", QFile::encodeName(m_home.filePath(QStringLiteral("runs.jsonl"))));
    qunsetenv("FAKE_CODEX_MODE");
    qunsetenv("FAKE_CODEX_ANSWER");
    qunsetenv("FAKE_CODEX_DELAY_MS");
    if (installed) {
        QDir().mkpath(m_home.filePath(QStringLiteral(".npm-global/bin")));
        QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_codex"), toolPath());
    }
}

FakeCodex::~FakeCodex()
{
    qputenv("HOME", m_oldHome);
    qputenv("PATH", m_oldPath);
    qunsetenv("FAKE_CODEX_RECORD");
    qunsetenv("FAKE_CODEX_MODE");
    qunsetenv("FAKE_CODEX_ANSWER");
    qunsetenv("FAKE_CODEX_DELAY_MS");
}

void FakeCodex::setMode(const QString& mode)
{
    qputenv("FAKE_CODEX_MODE", mode.toUtf8());
}

void FakeCodex::setAnswer(const QByteArray& answer)
{
    qputenv("FAKE_CODEX_ANSWER", answer);
}

void FakeCodex::setDelayMs(int ms)
{
    qputenv("FAKE_CODEX_DELAY_MS", QByteArray::number(ms));
}

QString FakeCodex::toolPath() const
{
    return m_home.filePath(QStringLiteral(".npm-global/bin/codex"));
}

QList<QJsonObject> FakeCodex::runs() const
{
    QList<QJsonObject> result;
    QFile file(m_home.filePath(QStringLiteral("runs.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            result << QJsonDocument::fromJson(line).object();
    }
    return result;
}
