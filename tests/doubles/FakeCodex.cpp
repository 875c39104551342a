#include "doubles/FakeCodex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <csignal>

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
}

void FakeCodex::setMode(const QString& mode)
{
    qputenv("FAKE_CODEX_MODE", mode.toUtf8());
}

void FakeCodex::setAnswer(const QByteArray& answer)
{
    qputenv("FAKE_CODEX_ANSWER", answer);
}

QString FakeCodex::toolPath() const
{
    return m_home.filePath(QStringLiteral(".npm-global/bin/codex"));
}

QList<QJsonObject> FakeCodex::log() const
{
    QList<QJsonObject> result;
    QFile file(m_home.filePath(QStringLiteral("runs.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // A record still being written has no line end yet: on a loaded machine it is read half made.
    const QByteArray written = file.readAll();
    for (const QByteArray& line : written.left(written.lastIndexOf('\n') + 1).split('\n')) {
        if (!line.isEmpty())
            result << QJsonDocument::fromJson(line).object();
    }
    return result;
}

QList<QJsonObject> FakeCodex::runs() const
{
    QList<QJsonObject> result = log();
    result.removeIf([](const QJsonObject& entry) { return entry.contains(QLatin1String("done")); });
    return result;
}

void FakeCodex::openGate(const QString& name) const
{
    QFile gate(m_home.filePath(QStringLiteral("gate-") + name));
    if (!gate.open(QIODevice::WriteOnly))
        qWarning("FakeCodex.openGate: cannot create %s", qUtf8Printable(gate.fileName()));
}

bool FakeCodex::processGone(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}
