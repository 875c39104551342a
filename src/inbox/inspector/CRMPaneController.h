#pragma once

#include "base/Result.h"
#include "base/WorkerRead.h"
#include "db/CRMRows.h"
#include "db/InboxRows.h"
#include "inbox/inspector/InspectorEngine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The sections of the contact inspector, in display order.
enum class InspectorSection { Identity, Memory, Info, Deals, Notes, Activity, Tasks, Actions };

// One line of the General info section.
struct InfoPair
{
    QString label;
    QString value;

    bool operator==(const InfoPair&) const = default;
};

// A suggested merge as the Identity section shows it: the contact on the other side of the pair from the inspected
// contact's effective contact.
struct MergeCandidateView
{
    MergeCandidate candidate;
    QString otherId;
    QString otherName;

    bool operator==(const MergeCandidateView&) const = default;
};

// An active merge into the inspected contact's effective contact, with the merged contact's name.
struct MergeRecordView
{
    MergeRecord record;
    QString mergedName;

    bool operator==(const MergeRecordView&) const = default;
};

// The contact inspector beside the thread: the selected contact's identity and merges, remembered facts, contact
// details, deals, notes, tasks and activity. It reads and writes the database itself through the engine's
// connection, loads its lists only on the events below (never while drawn), and keeps the open state of each section
// as a preference shared by every inspector. The identity lists are read on a worker with a connection of its own
// (the merge suggestions cost more than a keyed row): they arrive later with identityChanged, and a newer read
// overtakes an older one still running. Notes are stored by the inbox, through `onAddNote`, which later hands the new
// list back with setNotes(). A read or write that fails becomes the error text, shown until dismissed or replaced.
// The GUI thread only.
class CRMPaneController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using AddNote = std::function<Result<void>(const QString& text)>;
    using ChannelName = std::function<QString(const QString& channelCode)>;

    static constexpr int mergeSuggestionLimit = 50;
    static constexpr int dealLimit = 10;
    static constexpr int taskLimit = 12;
    static constexpr int activityLimit = 15;
    static constexpr int handlesShown = 3;

    // Loads every list for `contact` at once: the pane is built when it comes on screen.
    CRMPaneController(InspectorEngine engine, const ContactRow& contact, const QList<NoteRow>& notes, AddNote onAddNote,
                      QObject* parent = nullptr);

    // ---- Sections ----

    static const QList<InspectorSection>& sections();
    static QString sectionTitle(InspectorSection section);
    // "qorv.inbox.inspector.<section>.open".
    static QString sectionKey(InspectorSection section);
    static std::optional<InspectorSection> sectionForTitle(const QString& title);
    // The stored flag, true when none is stored.
    static bool isSectionOpen(InspectorSection section);
    void setSectionOpen(InspectorSection section, bool open);

    // ---- Contact and header ----

    const ContactRow& contact() const { return m_contact; }
    LocalDB& db() const { return m_inspector.db(); }
    // Another contact reloads identity, details and memory; the typed note and task texts stay. The same contact
    // with another name, picture or channels only redraws the header; its newest message, time or unread count
    // (every store tick brings them) draw nothing here and change nothing.
    void setContact(const ContactRow& contact);
    const QList<NoteRow>& notes() const { return m_notes; }
    void setNotes(const QList<NoteRow>& notes);

    // "via " and the first channel's name, or "No title" without channels.
    static QString headerSubtitle(const QStringList& platforms, const ChannelName& channelName);
    // "Same person · N channels" for two channels or more.
    static std::optional<QString> channelBadgeText(const QStringList& platforms);

    // ---- Errors ----

    // What failed last, in words for the user ("Adding the task failed: refused"); empty when nothing failed since
    // the last dismissal or success.
    const QString& errorText() const { return m_errorText; }
    void dismissError();

    // ---- Identity and memory ----

    // Reads every list of the contact again (the pane outlived a visit to another area); a list that did not change
    // draws nothing again, so the pane keeps its scroll and its focus.
    void reload();
    // Starts a read of the suggestions and merges; identityChanged follows when it arrives.
    void reloadIdentity() { readIdentity(false); }
    void reloadMemories();
    const QList<MergeCandidateView>& candidates() const { return m_candidates; }
    const QList<MergeRecordView>& merges() const { return m_merges; }
    // The Identity section is left out while both lists are empty.
    bool hasIdentity() const { return !m_candidates.isEmpty() || !m_merges.isEmpty(); }
    const QList<MemoryEntry>& memories() const { return m_memories; }

    // The inspected contact's effective contact keeps the conversations; then the inbox reloads and identity only.
    void merge(const MergeCandidate& candidate);
    void unmerge(const QString& mergeId);
    // Deletes the entry and reloads the memory list; the inbox is not told.
    void forgetMemory(const QString& entryId);

    static QString signalReason(const QString& signal);
    static QString signalIcon(const QString& signal);
    // The name signal is the weak one, drawn muted.
    static bool isWeakSignal(const QString& signal);

    // ---- Details, deals, notes, tasks and activity ----

    void reloadCRM();
    const ContactInfoRow& contactInfo() const { return m_contactInfo; }
    const QList<CRMDealRow>& deals() const { return m_deals; }
    const QList<CRMTaskRow>& tasks() const { return m_tasks; }
    const QList<ContactActivityRow>& activity() const { return m_activity; }

    static QList<InfoPair> infoPairs(const ContactInfoRow& info, const ChannelName& channelName);
    // Stage, value (each when not empty) and the update time.
    static QStringList dealMeta(const CRMDealRow& deal);
    // Priority and due, the non-empty ones, joined with " · ".
    static QString taskMeta(const CRMTaskRow& task);
    static QString activityIcon(const QString& kind);
    // The detail, or the time when the detail is empty.
    static QString activityDetail(const ContactActivityRow& item);

    const QString& draft() const { return m_draft; }
    void setDraft(const QString& text);
    const QString& taskDraft() const { return m_taskDraft; }
    void setTaskDraft(const QString& text);

    // The typed note goes to the inbox as it stands. Stored: the input is emptied. Failed: the text stays, the reason
    // in the error text.
    void addNote();
    // Stored: the input is emptied. Refused (blank) or failed: the text stays.
    bool addTask();
    bool completeTask(const QString& taskId);

    bool showAddDeal() const { return m_showAddDeal; }
    void setShowAddDeal(bool show);
    // The add-deal sheet's submission, texts as typed; the database trims them and refuses a blank name. False, with
    // the reason in the error text, when the deal was not stored.
    bool submitDeal(const QString& name, const QString& stage, const QString& value);

    // ---- Actions ----

    // Moves keyboard focus into the thread's composer; nothing else.
    void message();

signals:
    void contactChanged();
    void notesChanged();
    void identityChanged();
    void memoriesChanged();
    void crmChanged();
    void draftChanged(const QString& draft);
    void taskDraftChanged(const QString& taskDraft);
    void showAddDealChanged(bool show);
    void sectionOpenChanged(InspectorSection section, bool open);
    void errorTextChanged(const QString& errorText);

private:
    struct IdentityRead;

    // With `onlyChanges`, a read that brings the lists shown tells nobody.
    void readIdentity(bool onlyChanges);
    void applyIdentity(const IdentityRead& read, bool onlyChanges);
    // Read the lists into the members; true when they changed.
    bool readCRM();
    bool readMemories();
    void setErrorText(const QString& text);
    // A write's outcome: its failure becomes the error text, a success clears an earlier one.
    template<class T> bool report(const Result<T>& result);
    // Runs `writes` as one press of the user's, which waits for another program's write lock only briefly, and
    // reports its outcome; a press that changes what the pane shows says that nothing was changed when it fails.
    // True when the writes succeeded (and, for writes that tell, made their change).
    template<class Writes> bool press(const QString& action, bool changesShown, Writes&& writes);

    InspectorEngine m_inspector;
    ContactRow m_contact;
    QList<NoteRow> m_notes;
    AddNote m_onAddNote;

    QList<MemoryEntry> m_memories;
    QString m_draft;
    QString m_taskDraft;
    QList<MergeCandidateView> m_candidates;
    QList<MergeRecordView> m_merges;
    // A read for another contact, or from before a merge, is overtaken by the one started since.
    WorkerRead m_identityRead { this };
    ContactInfoRow m_contactInfo;
    QList<CRMDealRow> m_deals;
    QList<CRMTaskRow> m_tasks;
    QList<ContactActivityRow> m_activity;
    bool m_showAddDeal = false;
    QString m_errorText;
};
