#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// Points the engine manager at the fake engine runtime for the life of this object: PAVONET_NODE names the fake,
// PAVONET_ENGINE_DIR a fresh engine folder holding every channel's script, FAKE_ENGINE_RECORD the record file, and
// HOME a fresh home folder for the login-state folders. The variables are restored when it goes.
class FakeEngine final
{
public:
    FakeEngine();
    ~FakeEngine();
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    static QString program();
    QString engineDir() const;
    QString homeDir() const;

    // The steps every launch runs (see fake_engine.cpp), until replaced.
    void setScenario(const QString& steps);
    // The steps of one script only, e.g. "src/linkedin-main.ts", used when no common scenario is set.
    void setScriptScenario(const QString& script, const QString& steps);

    // Every record of the given kind ("launch", "command", "sigterm", "exit", "eof"), oldest first.
    QList<QJsonObject> records(const QString& kind) const;
    QList<QJsonObject> launches() const { return records(QStringLiteral("launch")); }
    // The command lines read by the engines, parsed.
    QList<QJsonObject> commands() const;
    QList<QByteArray> commandLines() const;

private:
    QTemporaryDir m_root;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
};
