#pragma once

#include "base/Result.h"
#include "db/OpsRows.h"
#include "db/WorkRows.h"
#include "work/console/WorkInspectorTab.h"
#include "work/console/WorkSeeds.h"
#include "work/create/WorkCreateFlow.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class LocalDB;

// The fields of the create form, as the sheet edits them.
struct WorkCreateForm
{
    QString kind = QStringLiteral("task");
    QString title;
    QString summary;
    QString priority = QStringLiteral("normal");
    QString owner = QStringLiteral("Remy");
    QString askTarget = QStringLiteral("JexAI");
    QString askUrgency = QStringLiteral("normal");

    bool operator==(const WorkCreateForm&) const = default;
};

// The work console's create flow: the form behind the create sheet and the saving of a context, a work item (with a
// decision proposed when it looks risky), a note or an ops ask. Saving only writes local rows; nothing is sent or
// run. The sheet is open while flow() holds a value. GUI thread only.
class WorkCreateController final : public QObject
{
    Q_OBJECT

public:
    // The console's selection as it is when a save runs: the stored context (none when the module has none) and the
    // context shown.
    struct Selection
    {
        std::optional<WorkContextRow> stored;
        WorkContextSeed shown;
    };
    using SelectionSource = std::function<Selection()>;

    // The longest title kept, in UTF-16 code units (what a one-line field traditionally holds).
    static constexpr qsizetype titleLimit = 32767;

    WorkCreateController(LocalDB& db, const QString& moduleKey, SelectionSource selection, QObject* parent = nullptr);

    const std::optional<WorkCreateFlow>& flow() const { return m_flow; }
    const WorkCreateForm& form() const { return m_form; }
    const std::optional<QString>& error() const { return m_error; }
    // True while a saved ask waits for the assistant's answer.
    bool busy() const { return m_busy; }
    // Save needs a title (or question) that is more than white space, and no answer waited for.
    bool canSave() const;

    void setKind(const QString& kind);
    void setTitle(const QString& title);
    void setSummary(const QString& summary);
    void setPriority(const QString& priority);
    void setOwner(const QString& owner);
    void setAskTarget(const QString& target);
    void setAskUrgency(const QString& urgency);

    // Opens the sheet for `flow` with that flow's defaults.
    void beginCreate(WorkCreateFlow flow);
    // Opens the sheet filled in for a typical piece of work named by `title`: an ask, a note or a work item, chosen
    // by keywords of the title. Fields the chosen flow does not use keep their values.
    void beginQuickAction(const QString& title, const QString& subtitle);
    // Closes the sheet.
    void cancel();
    // Checks the form and writes the rows of `flow`; a failure leaves the sheet open with its message.
    void saveCreateDraft(WorkCreateFlow flow);
    // The end of waiting for the assistant's answer to a saved ask: the sheet closes, or stays open with `error`. A
    // sheet opened since the ask was saved is another's: it stays as it is.
    void finishAnswer(const std::optional<QString>& error);

signals:
    void flowChanged();
    void formChanged();
    void errorChanged();
    void busyChanged();
    // Rows were written; the console reads its lists again after any of these.
    void contextSaved(const QString& contextId);
    void workSaved(WorkInspectorTab tab);
    void rowsWritten();
    // A saved ask addressed to the assistant; busy() stays true until finishAnswer.
    void answerRequested(const OpsAskRow& ask);
    // The row was saved but a write that goes with it (its status message, its decision) was refused, with why.
    void sideWriteFailed(const QString& message);

private:
    void setFlow(const std::optional<WorkCreateFlow>& flow);
    void setError(const std::optional<QString>& error);
    void setBusy(bool busy);
    template<class T> void setField(QString WorkCreateForm::*field, const T& value);
    // A write that goes with a saved row: a missing table (other processes own the schema) is no failure; a refused
    // write is kept to be told through sideWriteFailed once the press is stored. True when it was written.
    template<class T> bool noteSideWrite(const Result<T>& written, const QString& table);
    void reportSideWrites();
    // The sheet's text for a refused save: `missingText` when the table is missing, else the reason.
    QString saveFailure(const QString& error, const QString& table, const QString& missingText) const;

    // Each returns the message of its failure, or none when the rows were written.
    std::optional<QString> saveContext(const QString& title, const QString& summary, const QString& kind);
    std::optional<QString> saveItem(const QString& title, const QString& summary, const QString& kind);
    std::optional<QString> saveNote(const QString& title, const QString& summary, const QString& kind);
    std::optional<QString> saveAsk(const QString& question);

    LocalDB& m_db;
    QString m_module;
    SelectionSource m_selection;
    std::optional<WorkCreateFlow> m_flow;
    WorkCreateForm m_form;
    std::optional<QString> m_error;
    bool m_busy = false;
    // What noteSideWrite kept during the press being saved.
    QStringList m_refusedSideWrites;
    // Counts the sheet's openings; the answer waited for belongs to the opening that saved its ask.
    quint64 m_opening = 0;
    quint64 m_answerOpening = 0;
};
