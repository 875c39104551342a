#include "dev/assistant/DevAssistant.h"

#include "AI/JexAI.h"
#include "base/Redaction.h"
#include "base/WorkerRead.h"
#include "db/KeptWrites.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "platform/Clipboard.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalTranscriptBuffer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

namespace DevAssistantTexts {
const QString defaultRequest
    = QStringLiteral("Continue with the most useful next action for this console context. Ask before risky actions.");
const QString copiedNotice = QStringLiteral("echo 'Pavonet context copied to clipboard.'");
const QString answerInstructions
    = QStringLiteral("You are JexAI inside Pavonet. Answer from the LocalDB project packet only.\n"
                     "If the packet lacks the answer, say what is missing. Do not claim external sends,\n"
                     "money movement, destructive changes, deploys, or credential changes.");

} // namespace DevAssistantTexts

using namespace DevAssistantTexts;

DevAssistant::DevAssistant(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

DevAssistantPacketSources DevAssistant::packetSources(const QString& userPrompt) const
{
    const DevWorkspaceState& state = m_controller.state();
    const WorkConsoleContext& context = m_controller.context();
    const OpsProjectRow* project = m_controller.selectedProject();
    JexTerminalSession* session = m_controller.filingLocalSession();
    DevAssistantPacketSources sources;
    sources.area = workConsoleAreaLabel(context.area);
    sources.consoleTitle = context.title;
    if (project)
        sources.project
            = DevAssistantPacketSources::Project { project->name, project->slug, project->goal, project->execHost };
    sources.workContext = state.selectedWorkContextId.value_or(QStringLiteral("none"));
    sources.directory = DevSelections::shellDirectory(project);
    if (session) {
        sources.sessionTitle = session->title();
        // The whole record: it is masked before it is cut (off this thread), so a cut never leaves a value bare.
        sources.transcript = session->transcript().snapshot(TerminalTranscriptBuffer::maxCharacters);
    }
    sources.browserURL = state.browserURL == QLatin1String("https://") ? QString() : state.browserURL;
    sources.safetyNote = context.safetyNote;
    for (qsizetype i = 0; i < state.devWorkItems.size() && i < workLines; ++i) {
        const WorkItemRecord& item = state.devWorkItems.at(i);
        sources.workLines << QStringLiteral("- ") + item.kind + QStringLiteral(": ") + item.title + QStringLiteral(" [")
                + item.status + QStringLiteral(", ") + item.priority + QLatin1Char(']');
    }
    const QList<OpsAskRow> asks = DevSelections::selectedAsks(state);
    for (qsizetype i = 0; i < asks.size() && i < askLines; ++i)
        sources.askLines << QStringLiteral("- ") + asks.at(i).urgency + QStringLiteral(": ") + asks.at(i).question;
    for (qsizetype i = 0; i < state.devMemory.size() && i < memoryLines; ++i)
        sources.memoryLines << QStringLiteral("- ") + state.devMemory.at(i).kind + QStringLiteral(": ")
                + state.devMemory.at(i).body;
    sources.request = userPrompt;
    return sources;
}

QString DevAssistant::packetFrom(const DevAssistantPacketSources& sources)
{
    // Every stored or typed text is cleaned, masked and bounded on its way in: the packet leaves the application.
    const auto field = [](const QString& text) { return Redaction::packetLine(text, fieldUnits); };
    const auto listed = [](const QStringList& lines, const auto& clean) {
        QStringList out;
        for (const QString& line : lines)
            out << clean(line);
        return out.isEmpty() ? QStringLiteral("- none") : out.join(QLatin1Char('\n'));
    };
    const QString transcript = sources.sessionTitle
        ? Redaction::packetText(TerminalTranscriptBuffer::maskedTail(sources.transcript, transcriptCharacters),
                                transcriptUnits)
              .trimmed()
        : QString();
    const QString request = Redaction::packetText(sources.request, requestUnits).trimmed();
    const auto& project = sources.project;

    const QStringList packet {
        QStringLiteral("Pavonet ") + sources.area + QStringLiteral(" assistant context."),
        QString(),
        QStringLiteral("Area: ") + sources.area,
        QStringLiteral("Console: ") + field(sources.consoleTitle),
        QStringLiteral("Project: ") + (project ? field(project->name) : QStringLiteral("No project selected")),
        QStringLiteral("Slug: ") + (project ? field(project->slug) : sources.area.toLower()),
        QStringLiteral("Work context: ") + field(sources.workContext),
        QStringLiteral("Goal: ") + (project ? field(project->goal) : QString()),
        QStringLiteral("Directory: ") + field(sources.directory),
        QStringLiteral("Host: ") + (project ? field(project->execHost) : QStringLiteral("mac")),
        QStringLiteral("Selected terminal: ")
            + (sources.sessionTitle ? field(*sources.sessionTitle) : QStringLiteral("none")),
        QStringLiteral("Browser URL: ") + (sources.browserURL.isEmpty() ? QString() : field(sources.browserURL)),
        QString(),
        QStringLiteral("Safety:"),
        Redaction::packetText(sources.safetyNote, memoryUnits),
        QStringLiteral("Never read or move credentials. Never set API keys or enable paid/overflow billing. Never "
                       "deploy production or push product main without explicit approval."),
        QString(),
        QStringLiteral("Open work_item rows:"),
        listed(sources.workLines, field),
        QString(),
        QStringLiteral("Pending asks:"),
        listed(sources.askLines, field),
        QString(),
        QStringLiteral("Shared work_memory:"),
        listed(sources.memoryLines, [](const QString& line) { return Redaction::packetText(line, memoryUnits); }),
        QString(),
        QStringLiteral("Recent terminal transcript:"),
        transcript.isEmpty() ? QStringLiteral("- no selected terminal transcript yet") : transcript,
        QString(),
        QStringLiteral("User request:"),
        request.isEmpty() ? defaultRequest : request,
    };
    return Redaction::cut(packet.join(QLatin1Char('\n')), packetUnits);
}

QString DevAssistant::contextPacket(const QString& userPrompt) const
{
    return packetFrom(packetSources(userPrompt));
}

QList<std::pair<QString, QString>> DevAssistant::contextRows() const
{
    const DevWorkspaceState& state = m_controller.state();
    const QString area = workConsoleAreaLabel(m_controller.context().area);
    const OpsProjectRow* project = m_controller.selectedProject();
    JexTerminalSession* session = m_controller.filingLocalSession();
    const qsizetype sessions
        = DevSelections::projectLocalSessions(state).size() + DevSelections::selectedTabs(state).size();
    return {
        { QStringLiteral("Area"), area },
        { QStringLiteral("Project"), project ? project->name : QStringLiteral("No project selected") },
        { QStringLiteral("Slug"), project ? project->slug : area.toLower() },
        { QStringLiteral("Work context"), state.selectedWorkContextId.value_or(QStringLiteral("none")) },
        { QStringLiteral("Directory"), DevSelections::shellDirectory(project) },
        { QStringLiteral("Terminal"), session ? session->title() : QStringLiteral("none") },
        { QStringLiteral("Sessions"), QString::number(sessions) },
        { QStringLiteral("Open tasks"), QString::number(DevSelections::openWorkCount(state)) },
        { QStringLiteral("Bugs"), QString::number(DevSelections::activeBugCount(state)) },
        { QStringLiteral("Memory"), QString::number(state.devMemory.size()) },
        { QStringLiteral("Browser URL"),
          state.browserURL == QLatin1String("https://") ? QStringLiteral("none") : state.browserURL },
    };
}

QString DevAssistant::transcriptPreview() const
{
    JexTerminalSession* session = m_controller.filingLocalSession();
    return session ? session->transcript().maskedSnapshot(previewCharacters) : QString();
}

QString DevAssistant::codexCommand()
{
    return copiedNotice + QStringLiteral("; codex");
}

QString DevAssistant::claudeCommand()
{
    return QStringLiteral("pgrep -fl claude || true; echo 'Pavonet context copied to clipboard. Keep local Claude "
                          "under 2 processes.'; claude");
}

QString DevAssistant::terminalCommand()
{
    return copiedNotice;
}

void DevAssistant::launch()
{
    const DevWorkspaceState& state = m_controller.state();
    const WorkAssistantTarget target = state.assistantTarget;
    // Masking a long prompt, transcript and memory takes a while: the packet is built off the GUI thread, and the
    // assistant starts once it is on the clipboard. A workspace closed meanwhile starts nothing.
    runOnWorker(
        &m_controller, [sources = packetSources(state.assistantPrompt)] { return packetFrom(sources); },
        [controller = &m_controller, target](const QString& packet) {
            if (Clipboard* clipboard = controller->dependencies().clipboard)
                clipboard->setText(packet);
            startAssistant(*controller, target);
        });
}

void DevAssistant::startAssistant(DevWorkspaceController& controller, WorkAssistantTarget target)
{
    switch (target) {
    case WorkAssistantTarget::Codex:
        controller.createLocalSession(QStringLiteral("AI Codex"), codexCommand());
        return;
    case WorkAssistantTarget::Claude:
        controller.createLocalSession(QStringLiteral("AI Claude"), claudeCommand());
        return;
    case WorkAssistantTarget::Terminal:
        break;
    }
    if (JexTerminalSession* session = controller.filingLocalSession()) {
        if (LocalProcessTerminal* terminal = session->view())
            terminal->typeCommand(terminalCommand());
        return;
    }
    controller.createLocalSession(QStringLiteral("AI Context"), terminalCommand());
}

void DevAssistant::answerOpsAsk(const OpsAskRow& ask)
{
    const JexAI* assistant = m_controller.dependencies().assistant;
    LocalDB* db = m_controller.dependencies().db;
    const QString packet = contextPacket(QStringLiteral("Answer this ops ask:\n") + ask.question);
    QPointer<DevWorkspaceController> controller(&m_controller);
    // The sheet the ask was saved from; one opened since is left as the user has it.
    const quint64 opening = m_controller.sheetOpening(DevWorkspaceSheet::OpsAsk);
    const auto sameSheet
        = [controller, opening] { return controller->sheetOpening(DevWorkspaceSheet::OpsAsk) == opening; };
    const auto failed = [controller, sameSheet](const QString& reason) {
        if (!controller)
            return;
        if (!sameSheet()) {
            logFailure("DevAssistant.answerOpsAsk", reason);
            controller->refresh(true);
            return;
        }
        controller->updateState([&](DevWorkspaceState& s) {
            s.askDraftBusy = false;
            s.askDraftError = QStringLiteral("Ask saved; JexAI could not answer: ") + reason;
        });
        controller->refresh(true);
    };
    if (!assistant || !db) {
        failed(JexAI::unavailableText());
        return;
    }
    // The application outlives every workspace, so the answer is stored even when this one has closed. While another
    // program writes it is kept, and the sheet stays busy until it is stored.
    assistant->respond(answerInstructions, packet, QCoreApplication::instance(),
                       [controller, db, askId = ask.id, failed, sameSheet](Result<QString> answer) {
                           if (!answer.ok()) {
                               failed(answer.error());
                               return;
                           }
                           db->kept().write(
                               QStringLiteral("Saving the answer"),
                               [askId, text = *answer](LocalDB& connection) {
                                   return OpsQueries(connection).answerOpsAsk(askId, text, QStringLiteral("JexAI"));
                               },
                               QCoreApplication::instance(),
                               [controller, failed, sameSheet](Result<OpsAskRow> stored) {
                                   // An answer that was not stored is no answer: the sheet stays with the reason.
                                   if (!stored.ok()) {
                                       failed(stored.error());
                                       return;
                                   }
                                   if (!controller)
                                       return;
                                   if (sameSheet())
                                       controller->updateState([](DevWorkspaceState& s) {
                                           s.askDraftBusy = false;
                                           s.askSheetPresented = false;
                                       });
                                   controller->refresh(true);
                               });
                       });
}
