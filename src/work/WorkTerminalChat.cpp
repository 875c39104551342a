#include "work/WorkTerminalChat.h"

#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/WorkerDbRead.h"
#include "db/WorkQueries.h"
#include "work/WorkChatPacket.h"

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
    if (!WorkQueries(m_db).insertWorkMessage(m_module, context->id, u"Remy"_s, u"remy"_s, u"message"_s, question)) {
        setError(u"Could not save the question to work_message."_s);
        return;
    }
    setBusy(true);
    emit rowsWritten();
    // The answer belongs to the context the question was asked in, even if another one is selected by then.
    askAssistant(question, *context, [this, contextId = context->id](Result<QString> answer) {
        WorkQueries work(m_db);
        if (answer.ok()) {
            // A blank answer stores nothing and is no error.
            (void)work.insertWorkMessage(m_module, contextId, u"JexAI"_s, u"assistant"_s, u"answer"_s, answer.value());
        } else {
            setError(answer.error());
            (void)work.insertWorkMessage(m_module, contextId, u"Pavonet"_s, u"system"_s, u"error"_s,
                                         u"Ask failed: "_s + answer.error());
        }
        setBusy(false);
        emit rowsWritten();
    });
}

void WorkTerminalChat::answerAsk(const OpsAskRow& ask, const WorkContextRow& context)
{
    askAssistant(ask.question, context, [this, askId = ask.id, contextId = context.id](Result<QString> answer) {
        if (!answer.ok()) {
            emit askAnswerFailed(answer.error());
            emit rowsWritten();
            return;
        }
        (void)OpsQueries(m_db).answerOpsAsk(askId, answer.value(), u"JexAI"_s);
        (void)WorkQueries(m_db).insertWorkMessage(m_module, contextId, u"JexAI"_s, u"assistant"_s, u"answer"_s,
                                                  answer.value());
        emit askAnswered();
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
