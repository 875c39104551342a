#pragma once

#include "dev/workspace/DevWorkspaceEnums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class DevWorkspaceController;
struct OpsAskRow;

// What a context packet is made of, copied from the workspace on the GUI thread, before any cleaning or masking.
struct DevAssistantPacketSources
{
    struct Project
    {
        QString name;
        QString slug;
        QString goal;
        QString execHost;
    };
    QString area;
    QString consoleTitle;
    std::optional<Project> project;
    QString workContext;
    QString directory;
    std::optional<QString> sessionTitle; // set when a shell is selected
    QString transcript; // the shell's whole record as shown; masked, then cut, as the packet is built
    QString browserURL; // empty when none was typed
    QString safetyNote;
    QStringList workLines;
    QStringList askLines;
    QStringList memoryLines;
    QString request;
};

// The Assistant tab's rules and actions over the workspace: the plain-text context packet handed to the outside
// assistants (who the console is, the selected project and its folders, the safety rules, open work, asks, shared
// memory, the terminal output and the request, every part of it cleaned, masked and bounded), its launch in a shell
// tab, and the assistant's answer to an ops ask. GUI thread only, but for
// packetFrom(), which runs on any thread.
//
// The packet goes onto the clipboard from here; only fixed commands are typed into shells, so no text from the
// shared database passes through a shell's line editor.
class DevAssistant final
{
public:
    static constexpr int workLines = 8;
    static constexpr int askLines = 5;
    static constexpr int memoryLines = 6;
    static constexpr int transcriptCharacters = 5000;
    static constexpr int previewCharacters = 900;
    // The packet's bounds in code units, each cut marked with "...": a one-line field or list line, a memory entry
    // (and the safety note), the transcript, the request (room for an earlier packet, which "Context" puts there), and
    // the whole packet (which the parts together never reach).
    static constexpr qsizetype fieldUnits = 500;
    static constexpr qsizetype memoryUnits = 1000;
    static constexpr qsizetype transcriptUnits = 10000;
    static constexpr qsizetype requestUnits = 32000;
    static constexpr qsizetype packetUnits = 64000;

    explicit DevAssistant(DevWorkspaceController& controller);

    // The packet for the request (the default request when it is blank), built from the state of the moment.
    QString contextPacket(const QString& userPrompt) const;
    // The same in two steps: what it is made of (GUI thread), and the packet built from that (any thread).
    DevAssistantPacketSources packetSources(const QString& userPrompt) const;
    static QString packetFrom(const DevAssistantPacketSources& sources);
    // The label and value pairs of the tab's "Context Packet" section.
    QList<std::pair<QString, QString>> contextRows() const;
    // The selected shell's newest 900 characters, masked; empty without a shell or output.
    QString transcriptPreview() const;

    // Copies the packet of the prompt and starts the chosen assistant in a new shell tab; the Terminal target types
    // only the notice into the selected shell (or opens a tab for it without one). The packet is built off the GUI
    // thread: the clipboard is set and the assistant started when it is ready, not before this returns.
    void launch();
    // The commands launch() types, by target; the clipboard already holds the packet.
    static QString codexCommand();
    static QString claudeCommand();
    static QString terminalCommand();

    // Asks the workspace's assistant to answer the ask from a packet of the present state, then stores the answer
    // as "JexAI" and closes the ask sheet; a failure keeps the sheet open with its reason. The answer is stored
    // even when the workspace has gone meanwhile.
    void answerOpsAsk(const OpsAskRow& ask);

private:
    static void startAssistant(DevWorkspaceController& controller, WorkAssistantTarget target);

    DevWorkspaceController& m_controller;
};
