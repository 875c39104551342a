#include "terminal/LocalProcessTerminal.h"

#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTranscriptBuffer.h"

LocalProcessTerminal::LocalProcessTerminal(TerminalTranscriptBuffer* transcript, QObject* parent)
    : QObject(parent)
    , m_transcript(transcript)
{
    TerminalEmulator::Callbacks callbacks;
    callbacks.output = [this](const QByteArray& bytes) { send(bytes); };
    callbacks.titleChanged = [this](const QString& title) { emit titleChanged(title); };
    callbacks.bell = [this] { emit bell(); };
    m_emulator = std::make_unique<TerminalEmulator>(defaultRows, defaultCols, std::move(callbacks));
    m_emulator->setDefaultColors(foregroundFor(Appearance::Dark), backgroundFor(Appearance::Dark));
    connect(&m_pty, &PtyProcess::received, this, &LocalProcessTerminal::dataReceived);
    connect(&m_pty, &PtyProcess::hungUp, this, &LocalProcessTerminal::processEnded);
}

LocalProcessTerminal::~LocalProcessTerminal()
{
    m_pty.terminate();
}

Result<void> LocalProcessTerminal::startProcess(PtyProcess::Launch launch)
{
    launch.rows = m_emulator->rows();
    launch.cols = m_emulator->cols();
    return m_pty.start(launch);
}

void LocalProcessTerminal::send(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // What is typed at a password prompt never reaches the transcript.
    if (m_transcript && !m_pty.inputHidden())
        m_transcript->record(bytes);
    m_pty.write(bytes);
}

void LocalProcessTerminal::sendText(const QString& text)
{
    send(text.toUtf8());
}

void LocalProcessTerminal::terminate()
{
    // Its owner lets go of it now; the transcript may go with the owner.
    m_transcript = nullptr;
    m_pty.terminate();
}

void LocalProcessTerminal::resize(int rows, int cols)
{
    if (rows == m_emulator->rows() && cols == m_emulator->cols())
        return;
    m_emulator->resize(rows, cols);
    m_pty.resize(m_emulator->rows(), m_emulator->cols());
    emit screenChanged();
}

QString LocalProcessTerminal::title() const
{
    return m_emulator->title();
}

quint32 LocalProcessTerminal::backgroundFor(Appearance appearance)
{
    return appearance == Appearance::Dark ? 0x111113 : 0xFAFAFC;
}

quint32 LocalProcessTerminal::foregroundFor(Appearance appearance)
{
    return appearance == Appearance::Dark ? 0xE0E0E6 : 0x1F1F21;
}

void LocalProcessTerminal::chooseColors(Appearance appearance)
{
    if (m_colorsChosen)
        return;
    m_colorsChosen = true;
    m_emulator->setDefaultColors(foregroundFor(appearance), backgroundFor(appearance));
    emit screenChanged();
}

void LocalProcessTerminal::dataReceived(const QByteArray& bytes)
{
    if (m_transcript)
        m_transcript->record(bytes);
    m_emulator->feed(bytes);
    emit screenChanged();
}
