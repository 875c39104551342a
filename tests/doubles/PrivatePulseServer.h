#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio daemon of the test's own, with no sound card: a null sink "callsink" that is the default output (the
// far side of a call), and a null sink "micsink" whose monitor is the default input (the user's microphone). Runs
// under a private runtime folder, does not autospawn, and is killed with the object. While it lives, PULSE_SERVER
// points this process and its children at it.
class PrivatePulseServer final
{
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // Empty when the daemon runs; else why it could not start (the test then skips).
    const QString& failure() const { return m_failure; }
    QString serverAddress() const;
    // Plays a sound file into a sink and waits for it to finish; false when it could not be played. The server
    // plays its own copy of the file: a player starved on a busy machine would leave gaps in what the sink plays.
    bool play(const QString& file, const QString& sink = QStringLiteral("callsink"));

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_failure;
    QByteArray m_previousServer;
    bool m_hadServer = false;
    int m_samples = 0;
};
