#pragma once

#include "AI/AssistantCall.h"
#include "base/Result.h"
#include "base/WorkerRead.h"
#include "db/OpsRows.h"
#include "db/WorkRows.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class LocalDB;

// The work console's questions to the assistant about a work context. A question and its answer (or the failure)
// are stored as messages of the context it was asked in, whatever the console shows meanwhile; one question is
// answered at a time. The packet is read on a worker; the assistant runs with its own time limit, and every call
// still running is cancelled when this object goes. An answer that arrives while another program holds the write
// lock is kept (LocalDB::kept()) and shown as pending until it is stored. The composition root keeps one per console
// for the whole run, so an answer lands and the busy state holds while the user looks at other screens. GUI thread
// only.
class WorkTerminalChat final : public QObject
{
    Q_OBJECT

public:
    // One answer for instructions and a prompt, as the assistant service gives it: `done` runs later on the GUI
    // thread unless the call is cancelled or `context` is gone.
    using Assistant = std::function<AssistantCall(const QString& instructions, const QString& prompt, QObject* context,
                                                  std::function<void(Result<QString>)> done)>;

    WorkTerminalChat(LocalDB& db, const QString& dbPath, const QString& moduleKey, Assistant assistant,
                     QObject* parent = nullptr);
    ~WorkTerminalChat() override;

    bool busy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    // The answers and failures of `contextId` that arrived and wait for the database to be stored, oldest first.
    QList<WorkMessageRecord> pendingMessages(const QString& contextId) const;

    // Stores the question (already trimmed, not empty) in `context`, then asks the assistant; gives whether it was
    // stored. Refused with an error without a stored context or when the write fails; ignored while a question is
    // being answered.
    bool ask(const QString& question, const std::optional<WorkContextRow>& context);
    // Answers a just-stored ops ask from the packet of `context`: the answer goes into the ask and into the context's
    // messages, then askAnswered; a failure of the assistant, or an answer the ask did not take, gives
    // askAnswerFailed with its message. Both name the ask.
    void answerAsk(const OpsAskRow& ask, const WorkContextRow& context);

signals:
    void busyChanged(bool busy);
    void errorChanged();
    void pendingChanged();
    // Rows were stored: the console reads its lists again.
    void rowsWritten();
    void askAnswered(const QString& askId);
    void askAnswerFailed(const QString& askId, const QString& message);

private:
    // Reads the packet of `context` on a worker, then calls the assistant; `done` gets its outcome on this thread.
    void askAssistant(const QString& question, const WorkContextRow& context,
                      std::function<void(Result<QString>)> done);
    // Stores `message` of this module, kept while the database is busy; `done` gets the stored row or why not.
    void post(const QString& action, WorkMessageRecord message, std::function<void(Result<WorkMessageRecord>)> done);
    QString pendingId();
    void addPending(const WorkMessageRecord& message);
    void dropPending(const QString& id);
    void setBusy(bool busy);
    void setError(const std::optional<QString>& error);

    LocalDB& m_db;
    QString m_dbPath;
    QString m_module;
    Assistant m_assistant;
    bool m_busy = false;
    std::optional<QString> m_error;
    QHash<quint64, AssistantCall> m_calls;
    quint64 m_nextCall = 0;
    QList<WorkMessageRecord> m_pending;
    quint64 m_nextPending = 0;
};
