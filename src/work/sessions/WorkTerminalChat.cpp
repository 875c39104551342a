#include "work/sessions/WorkTerminalChat.h"

#include "base/Redaction.h"
#include "db/KeptWrites.h"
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

bool WorkTerminalChat::ask(const QString& question, const std::optional<WorkContextRow>& context)
{
    if (!context) {
        setError(u"No work_context selected yet. Terminal Chat appears when this pane has a real LocalDB context."_s);
        return false;
    }
    if (m_busy)
        return false;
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
        return false;
    }
    setBusy(true);
    emit rowsWritten();
    // The answer belongs to the context the question was asked in, even if another one is selected by then.
    askAssistant(masked, *context, [this, contextId = context->id](Result<QString> answer) {
        // A blank answer stores nothing and is no error.
        if (answer.ok() && answer.value().trimmed().isEmpty()) {
            setBusy(false);
            emit rowsWritten();
            return;
        }
        if (!answer.ok())
            setError(answer.error());
        WorkMessageRecord message;
        message.contextId = contextId;
        message.speaker = answer.ok() ? u"JexAI"_s : u"Pavonet"_s;
        message.role = answer.ok() ? u"assistant"_s : u"system"_s;
        message.kind = answer.ok() ? u"answer"_s : u"error"_s;
        message.body = answer.ok() ? answer.value() : u"Ask failed: "_s + answer.error();
        // The chat stays busy until its answer is stored: a next question must not come before it.
        post(answer.ok() ? u"Posting the answer"_s : u"Posting the failure"_s, message,
             [this, answered = answer.ok()](Result<WorkMessageRecord> stored) {
                 // An answer that was not stored is an error; a missing table keeps the chat as it is.
                 if (!stored.ok() && answered && m_db.tableExists(u"work_message"_s))
                     setError(stored.error());
                 else
                     stored.logIfFailed("WorkTerminalChat.ask");
                 setBusy(false);
                 emit rowsWritten();
             });
    });
    return true;
}

void WorkTerminalChat::answerAsk(const OpsAskRow& ask, const WorkContextRow& context)
{
    askAssistant(ask.question, context, [this, askId = ask.id, contextId = context.id](Result<QString> answer) {
        if (!answer.ok()) {
            emit askAnswerFailed(askId, answer.error());
            emit rowsWritten();
            return;
        }
        WorkMessageRecord message;
        message.id = pendingId();
        message.contextId = contextId;
        message.speaker = u"JexAI"_s;
        message.role = u"assistant"_s;
        message.kind = u"answer"_s;
        message.body = answer.value();
        // The ask and its copy in the chat are stored together. An answer the ask did not take leaves it open: that
        // is a failure, not "answered". The copy is a side note, whose loss is told in the chat's status.
        const bool kept = m_db.kept().write(
            u"Saving the answer"_s,
            [askId, module = m_module, message](LocalDB& db) -> Result<std::optional<QString>> {
                if (const Result<OpsAskRow> stored = OpsQueries(db).answerOpsAsk(askId, message.body, u"JexAI"_s);
                    !stored.ok())
                    return Failure { stored.error() };
                const Result<WorkMessageRecord> posted = WorkQueries(db).insertWorkMessage(
                    module, message.contextId, message.speaker, message.role, message.kind, message.body);
                if (!posted.ok() && db.tableExists(u"work_message"_s))
                    return std::optional<QString>(posted.error());
                return std::optional<QString>();
            },
            this,
            [this, askId, id = message.id](Result<std::optional<QString>> stored) {
                dropPending(id);
                if (!stored.ok()) {
                    emit askAnswerFailed(askId, stored.error());
                } else {
                    if (*stored)
                        setError(**stored);
                    emit askAnswered(askId);
                }
                emit rowsWritten();
            });
        if (kept)
            addPending(message);
    });
}

QList<WorkMessageRecord> WorkTerminalChat::pendingMessages(const QString& contextId) const
{
    QList<WorkMessageRecord> messages;
    for (const WorkMessageRecord& message : m_pending) {
        if (message.contextId == contextId)
            messages << message;
    }
    return messages;
}

void WorkTerminalChat::post(const QString& action, WorkMessageRecord message,
                            std::function<void(Result<WorkMessageRecord>)> done)
{
    message.id = pendingId();
    const bool kept = m_db.kept().write(
        action,
        [module = m_module, message](LocalDB& db) {
            return WorkQueries(db).insertWorkMessage(module, message.contextId, message.speaker, message.role,
                                                     message.kind, message.body);
        },
        this,
        [this, id = message.id, done = std::move(done)](Result<WorkMessageRecord> stored) {
            dropPending(id);
            done(std::move(stored));
        });
    if (kept)
        addPending(message);
}

QString WorkTerminalChat::pendingId()
{
    return u"pending:"_s + QString::number(++m_nextPending);
}

void WorkTerminalChat::addPending(const WorkMessageRecord& message)
{
    m_pending.append(message);
    emit pendingChanged();
}

void WorkTerminalChat::dropPending(const QString& id)
{
    if (m_pending.removeIf([&id](const WorkMessageRecord& message) { return message.id == id; }) > 0)
        emit pendingChanged();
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
