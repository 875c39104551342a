#include "work/sessions/WorkTerminalChat.h"

#include "base/Redaction.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"
#include "work/sessions/WorkChatPacket.h"

namespace {
using namespace Qt::StringLiterals;
} // namespace

WorkTerminalChat::WorkTerminalChat(LocalDB& db, const QString& dbPath, const QString& moduleKey, Assistant assistant,
                                   QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_dbPath(dbPath)
    , m_module(moduleKey.toLower())
    , m_assistant(std::move(assistant))
{
}

WorkTerminalChat::~WorkTerminalChat()
{
    // A child assistant process must not outlive the console that asked.
    for (const AssistantCall& call : std::as_const(m_calls))
        call.cancel();
}

void WorkTerminalChat::ask(const QString& question, const std::optional<WorkContextRow>& context)
{
    if (!context) {
        setError(u"No work_context selected yet. Terminal Chat appears when this pane has a real LocalDB context."_s);
        return;
    }
    if (m_busy)
        return;
    setError(std::nullopt);
    // A pasted credential is masked before the question is stored or leaves in a packet.
    const QString masked = Redaction::mask(question);
    const Result<WorkMessageRecord> asked = m_db.press(u"Posting the message"_s, [&] {
        return WorkQueries(m_db).insertWorkMessage(m_module, context->id, u"Remy"_s, u"remy"_s, u"message"_s, masked);
    });
    if (!asked.ok()) {
        // A refused insert says why; a missing table keeps the console's own words.
        setError(m_db.tableExists(u"work_message"_s) ? asked.error()
                                                     : u"Could not save the question to work_message."_s);
        return;
    }
    setBusy(true);
    emit rowsWritten();
    // The answer belongs to the context the question was asked in, even if another one is selected by then.
    askAssistant(masked, *context, [this, contextId = context->id](Result<QString> answer) {
        WorkQueries work(m_db);
        if (answer.ok()) {
            // A blank answer stores nothing and is no error; an answer that was not stored is one.
            if (!answer.value().trimmed().isEmpty()) {
                if (const Result<WorkMessageRecord> stored = work.insertWorkMessage(
                        m_module, contextId, u"JexAI"_s, u"assistant"_s, u"answer"_s, answer.value());
                    !stored.ok() && m_db.tableExists(u"work_message"_s))
                    setError(stored.error());
            }
        } else {
            setError(answer.error());
            work.insertWorkMessage(m_module, contextId, u"Pavonet"_s, u"system"_s, u"error"_s,
                                   u"Ask failed: "_s + answer.error())
                .logIfFailed("WorkTerminalChat.ask");
        }
        setBusy(false);
        emit rowsWritten();
    });
}

void WorkTerminalChat::answerAsk(const OpsAskRow& ask, const WorkContextRow& context)
{
    askAssistant(ask.question, context, [this, askId = ask.id, contextId = context.id](Result<QString> answer) {
        if (!answer.ok()) {
            emit askAnswerFailed(askId, answer.error());
            emit rowsWritten();
            return;
        }
        // An answer that was not stored leaves the ask open: that is a failure, not "answered".
        if (const Result<OpsAskRow> stored = OpsQueries(m_db).answerOpsAsk(askId, answer.value(), u"JexAI"_s);
            !stored.ok()) {
            emit askAnswerFailed(askId, stored.error());
            emit rowsWritten();
            return;
        }
        // The ask holds the answer; its copy in the chat is a side note, whose loss is told in the chat's status.
        if (const Result<WorkMessageRecord> posted = WorkQueries(m_db).insertWorkMessage(
                m_module, contextId, u"JexAI"_s, u"assistant"_s, u"answer"_s, answer.value());
            !posted.ok() && m_db.tableExists(u"work_message"_s))
            setError(posted.error());
        emit askAnswered(askId);
        emit rowsWritten();
    });
}

void WorkTerminalChat::askAssistant(const QString& question, const WorkContextRow& context,
                                    std::function<void(Result<QString>)> done)
{
    readOnWorker(
        this, m_dbPath,
        [module = m_module, contextId = context.id](LocalDB& reader) {
            return WorkChatPacket::read(reader, module, contextId);
        },
        [this, question, context, done = std::move(done)](WorkChatPacket::Rows rows) mutable {
            const quint64 id = ++m_nextCall;
            m_calls.insert(id,
                           m_assistant(WorkChatPacket::instructions(), WorkChatPacket::prompt(question, context, rows),
                                       this, [this, id, done = std::move(done)](Result<QString> answer) {
                                           m_calls.remove(id);
                                           done(std::move(answer));
                                       }));
        });
}

void WorkTerminalChat::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void WorkTerminalChat::setError(const std::optional<QString>& error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}
