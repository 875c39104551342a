#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Installs the fake `codex` where the application looks first ($HOME/.npm-global/bin/codex) under a temporary HOME,
// with a PATH that holds no other codex, and records every run. Restores HOME, PATH and the fake's settings when it
// goes. `installed` false leaves the tool missing.
class FakeCodex final
{
public:
    explicit FakeCodex(bool installed = true);
    ~FakeCodex();
    FakeCodex(const FakeCodex&) = delete;
    FakeCodex& operator=(const FakeCodex&) = delete;

    void setMode(const QString& mode);
    void setAnswer(const QByteArray& answer);
    QString home() const { return m_home.path(); }
    QString toolPath() const;
    // One object per run: pid, argv, stdin, cwd, folderMode (hex), mode, helpers.
    QList<QJsonObject> runs() const;
    // The runs and, for runs in the gate mode, their ends ({"done": pid}), in the order they happened.
    QList<QJsonObject> log() const;
    // Lets the gate-mode run whose request ends in the line `name` answer.
    void openGate(const QString& name) const;
    // Gone, or a zombie nobody reaped yet (the container's init may not reap orphans).
    static bool processGone(qint64 pid);

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldPath;
};
