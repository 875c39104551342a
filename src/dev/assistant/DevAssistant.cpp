#include "dev/assistant/DevAssistant.h"

#include "AI/JexAI.h"
#include "base/Redaction.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "platform/Clipboard.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"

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

template<class Row, class Line> QString lines(const QList<Row>& rows, int limit, Line line)
{
    QStringList out;
    for (qsizetype i = 0; i < rows.size() && i < limit; ++i)
        out << line(rows.at(i));
    return out.isEmpty() ? QStringLiteral("- none") : out.join(QLatin1Char('\n'));
}
} // namespace DevAssistantTexts

using namespace DevAssistantTexts;

DevAssistant::DevAssistant(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

QString DevAssistant::contextPacket(const QString& userPrompt) const
{
    const DevWorkspaceState& state = m_controller.state();
    const WorkConsoleContext& context = m_controller.context();
    const QString area = workConsoleAreaLabel(context.area);
    const OpsProjectRow* project = m_controller.selectedProject();
    JexTerminalSession* session = m_controller.selectedLocalSession();
    // Every stored or typed text is cleaned, masked and bounded on its way in: the packet leaves the application.
    const auto field = [](const QString& text) { return Redaction::packetLine(text, fieldUnits); };
    const QString transcript = session
        ? Redaction::packetText(session->transcript().maskedSnapshot(transcriptCharacters), transcriptUnits).trimmed()
        : QString();
    const QString request = Redaction::packetText(userPrompt, requestUnits).trimmed();

    const QStringList packet {
        QStringLiteral("Pavonet ") + area + QStringLiteral(" assistant context."),
        QString(),
        QStringLiteral("Area: ") + area,
        QStringLiteral("Console: ") + field(context.title),
        QStringLiteral("Project: ") + (project ? field(project->name) : QStringLiteral("No project selected")),
        QStringLiteral("Slug: ") + (project ? field(project->slug) : area.toLower()),
        QStringLiteral("Work context: ") + field(state.selectedWorkContextId.value_or(QStringLiteral("none"))),
        QStringLiteral("Goal: ") + (project ? field(project->goal) : QString()),
        QStringLiteral("Directory: ") + field(DevSelections::shellDirectory(project)),
        QStringLiteral("Host: ") + (project ? field(project->execHost) : QStringLiteral("mac")),
        QStringLiteral("Selected terminal: ") + (session ? field(session->title()) : QStringLiteral("none")),
        QStringLiteral("Browser URL: ")
            + (state.browserURL == QLatin1String("https://") ? QString() : field(state.browserURL)),
        QString(),
        QStringLiteral("Safety:"),
        Redaction::packetText(context.safetyNote, memoryUnits),
        QStringLiteral("Never read or move credentials. Never set API keys or enable paid/overflow billing. Never "
                       "deploy production or push product main without explicit approval."),
        QString(),
        QStringLiteral("Open work_item rows:"),
        lines(state.devWorkItems, workLines,
              [&field](const WorkItemRecord& item) {
                  return field(QStringLiteral("- ") + item.kind + QStringLiteral(": ") + item.title
                               + QStringLiteral(" [") + item.status + QStringLiteral(", ") + item.priority
                               + QLatin1Char(']'));
              }),
        QString(),
        QStringLiteral("Pending asks:"),
        lines(DevSelections::selectedAsks(state), askLines,
              [&field](const OpsAskRow& ask) {
                  return field(QStringLiteral("- ") + ask.urgency + QStringLiteral(": ") + ask.question);
              }),
        QString(),
        QStringLiteral("Shared work_memory:"),
        lines(state.devMemory, memoryLines,
              [](const WorkMemoryRecord& entry) {
                  return Redaction::packetText(QStringLiteral("- ") + entry.kind + QStringLiteral(": ") + entry.body,
                                               memoryUnits);
              }),
        QString(),
        QStringLiteral("Recent terminal transcript:"),
        transcript.isEmpty() ? QStringLiteral("- no selected terminal transcript yet") : transcript,
        QString(),
        QStringLiteral("User request:"),
        request.isEmpty() ? defaultRequest : request,
    };
    return Redaction::cut(packet.join(QLatin1Char('\n')), packetUnits);
}

QList<std::pair<QString, QString>> DevAssistant::contextRows() const
{
    const DevWorkspaceState& state = m_controller.state();
    const QString area = workConsoleAreaLabel(m_controller.context().area);
    const OpsProjectRow* project = m_controller.selectedProject();
    JexTerminalSession* session = m_controller.selectedLocalSession();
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
        { QStringLiteral("Open tasks"), QString::number(DevSelections::openDevWorkItems(state).size()) },
        { QStringLiteral("Bugs"), QString::number(DevSelections::bugWorkItems(state).size()) },
        { QStringLiteral("Memory"), QString::number(state.devMemory.size()) },
        { QStringLiteral("Browser URL"),
          state.browserURL == QLatin1String("https://") ? QStringLiteral("none") : state.browserURL },
    };
}

QString DevAssistant::transcriptPreview() const
{
    JexTerminalSession* session = m_controller.selectedLocalSession();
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
    if (Clipboard* clipboard = m_controller.dependencies().clipboard)
        clipboard->setText(contextPacket(state.assistantPrompt));
    switch (state.assistantTarget) {
    case WorkAssistantTarget::Codex:
        m_controller.createLocalSession(QStringLiteral("AI Codex"), codexCommand());
        return;
    case WorkAssistantTarget::Claude:
        m_controller.createLocalSession(QStringLiteral("AI Claude"), claudeCommand());
        return;
    case WorkAssistantTarget::Terminal:
        break;
    }
    if (JexTerminalSession* session = m_controller.selectedLocalSession()) {
        if (LocalProcessTerminal* terminal = session->view())
            terminal->typeCommand(terminalCommand());
        return;
    }
    m_controller.createLocalSession(QStringLiteral("AI Context"), terminalCommand());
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
    // The application outlives every workspace, so the answer is stored even when this one has closed.
    assistant->respond(answerInstructions, packet, QCoreApplication::instance(),
                       [controller, db, askId = ask.id, failed, sameSheet](Result<QString> answer) {
                           if (!answer.ok()) {
                               failed(answer.error());
                               return;
                           }
                           // An answer that was not stored is no answer: the sheet stays with the reason.
                           if (const Result<OpsAskRow> stored
                               = OpsQueries(*db).answerOpsAsk(askId, *answer, QStringLiteral("JexAI"));
                               !stored.ok()) {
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
}
