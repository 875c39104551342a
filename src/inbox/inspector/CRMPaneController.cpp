#include "inbox/inspector/CRMPaneController.h"

#include "base/AppNotifications.h"
#include "base/OutsideText.h"
#include "base/RelTime.h"
#include "db/CRMQueries.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "db/MergeQueries.h"
#include "db/WorkerDbRead.h"

#include <QSettings>

namespace {
struct SectionInfo
{
    InspectorSection section;
    const char* title;
    const char* keyName;
};

// Titles and preference names differ for two sections ("Jex remembers" is "memory", "General info" is "info").
constexpr SectionInfo sectionTable[] = {
    { InspectorSection::Identity, "Identity", "identity" }, { InspectorSection::Memory, "Jex remembers", "memory" },
    { InspectorSection::Info, "General info", "info" },     { InspectorSection::Deals, "Deals", "deals" },
    { InspectorSection::Notes, "Notes", "notes" },          { InspectorSection::Activity, "Activity", "activity" },
    { InspectorSection::Tasks, "Tasks", "tasks" },          { InspectorSection::Actions, "Actions", "actions" },
};

const SectionInfo& infoOf(InspectorSection section)
{
    return sectionTable[static_cast<int>(section)];
}

QString memoryScope(const QString& contactId)
{
    return QStringLiteral("contact:") + contactId;
}

const QString loadingFailed = QStringLiteral("Loading the contact's details");
} // namespace

struct CRMPaneController::IdentityRead
{
    QList<MergeCandidateView> candidates;
    QList<MergeRecordView> merges;
    QString error;
};

CRMPaneController::CRMPaneController(InspectorEngine engine, const ContactRow& contact, const QList<NoteRow>& notes,
                                     AddNote onAddNote, QObject* parent)
    : QObject(parent)
    , m_inspector(std::move(engine))
    , m_contact(contact)
    , m_notes(notes)
    , m_onAddNote(std::move(onAddNote))
{
    reloadIdentity();
    reloadCRM();
    reloadMemories();
}

// ---- Sections -----------------------------------------------------------------------------------------------------

const QList<InspectorSection>& CRMPaneController::sections()
{
    static const QList<InspectorSection> all = [] {
        QList<InspectorSection> list;
        for (const SectionInfo& info : sectionTable)
            list.append(info.section);
        return list;
    }();
    return all;
}

QString CRMPaneController::sectionTitle(InspectorSection section)
{
    return QString::fromLatin1(infoOf(section).title);
}

QString CRMPaneController::sectionKey(InspectorSection section)
{
    return QStringLiteral("qorv.inbox.inspector.%1.open").arg(QLatin1String(infoOf(section).keyName));
}

std::optional<InspectorSection> CRMPaneController::sectionForTitle(const QString& title)
{
    for (const SectionInfo& info : sectionTable) {
        if (title == QLatin1String(info.title))
            return info.section;
    }
    return std::nullopt;
}

bool CRMPaneController::isSectionOpen(InspectorSection section)
{
    return QSettings().value(sectionKey(section), true).toBool();
}

void CRMPaneController::setSectionOpen(InspectorSection section, bool open)
{
    if (isSectionOpen(section) == open)
        return;
    QSettings().setValue(sectionKey(section), open);
    emit sectionOpenChanged(section, open);
}

// ---- Contact and header -------------------------------------------------------------------------------------------

void CRMPaneController::setContact(const ContactRow& contact)
{
    const bool another = contact.id != m_contact.id;
    const bool redraw = another || contact.name != m_contact.name || contact.avatarPath != m_contact.avatarPath
        || contact.platforms != m_contact.platforms;
    // Kept even when nothing drawn changed: Ask Jex starts from the newest row.
    m_contact = contact;
    if (!redraw)
        return;
    emit contactChanged();
    if (!another)
        return;
    reloadIdentity();
    reloadCRM();
    reloadMemories();
}

void CRMPaneController::setNotes(const QList<NoteRow>& notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    emit notesChanged();
}

QString CRMPaneController::headerSubtitle(const QStringList& platforms, const ChannelName& channelName)
{
    if (platforms.isEmpty())
        return QStringLiteral("No title");
    return QStringLiteral("via ") + channelName(platforms.first());
}

std::optional<QString> CRMPaneController::channelBadgeText(const QStringList& platforms)
{
    if (platforms.size() < 2)
        return std::nullopt;
    return QStringLiteral("Same person \u00B7 %1 channels").arg(platforms.size());
}

// ---- Errors -------------------------------------------------------------------------------------------------------

void CRMPaneController::dismissError()
{
    setErrorText(QString());
}

void CRMPaneController::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged(m_errorText);
}

template<class T> bool CRMPaneController::report(const Result<T>& result)
{
    setErrorText(result.error());
    return result.ok();
}

template<class Writes> bool CRMPaneController::press(const QString& action, bool changesShown, Writes&& writes)
{
    const auto result = m_inspector.db().press(action, std::forward<Writes>(writes));
    if (changesShown && !result.ok())
        setErrorText(QStringLiteral("Nothing was changed: ") + result.error());
    else
        report(result);
    if constexpr (std::is_same_v<std::decay_t<decltype(result)>, Result<bool>>)
        return result.ok() && *result;
    else
        return result.ok();
}

// ---- Identity and memory ------------------------------------------------------------------------------------------

void CRMPaneController::readIdentity(bool onlyChanges)
{
    // Names and the other side are read here rather than while the rows are drawn, so drawing never touches the
    // database; the lists are read again after every merge and unmerge anyway.
    readOnWorker(
        m_identityRead, m_inspector.db().path(),
        [contactId = m_contact.id](LocalDB& reader) {
            const LocalDB::ReadCheck readCheck(reader);
            IdentityRead read;
            ContactQueries contacts(reader);
            MergeQueries merges(reader);
            const QString effective = contacts.effectiveContactId(contactId);
            for (const MergeCandidate& candidate : merges.suggestedMergesFor(effective, mergeSuggestionLimit)) {
                const bool otherIsB = candidate.aId == effective;
                read.candidates.append(MergeCandidateView { candidate, otherIsB ? candidate.bId : candidate.aId,
                                                            otherIsB ? candidate.bName : candidate.aName });
            }
            for (const MergeRecord& record : merges.activeMerges(effective))
                read.merges.append(MergeRecordView { record, contacts.displayName(record.mergedId) });
            if (readCheck.failed())
                read.error = reader.failure(loadingFailed).message;
            return read;
        },
        [this, onlyChanges](const IdentityRead& read) { applyIdentity(read, onlyChanges); });
}

void CRMPaneController::applyIdentity(const IdentityRead& read, bool onlyChanges)
{
    if (!read.error.isEmpty())
        setErrorText(read.error);
    if (onlyChanges && read.candidates == m_candidates && read.merges == m_merges)
        return;
    m_candidates = read.candidates;
    m_merges = read.merges;
    emit identityChanged();
}

void CRMPaneController::reload()
{
    readIdentity(true);
    if (readCRM())
        emit crmChanged();
    if (readMemories())
        emit memoriesChanged();
}

void CRMPaneController::reloadMemories()
{
    readMemories();
    emit memoriesChanged();
}

bool CRMPaneController::readMemories()
{
    // The contact's own scope, never its effective contact's: a merged contact's facts stay with it.
    LocalDB& db = m_inspector.db();
    const LocalDB::ReadCheck readCheck(db);
    QList<MemoryEntry> memories = CRMQueries(db).fetchMemoryEntries(memoryScope(m_contact.id));
    if (readCheck.failed())
        setErrorText(db.failure(loadingFailed).message);
    if (memories == m_memories)
        return false;
    m_memories = std::move(memories);
    return true;
}

void CRMPaneController::merge(const MergeCandidate& candidate)
{
    LocalDB& db = m_inspector.db();
    // The inspected contact's effective contact keeps the conversations, whichever side of the pair it is on.
    const QString effective = ContactQueries(db).effectiveContactId(m_contact.id);
    const QString other = candidate.aId == effective ? candidate.bId : candidate.aId;
    press(QStringLiteral("Merging the contacts"), true,
          [&] { return MergeQueries(db).mergeContacts(effective, other, candidate.signal); });
    m_inspector.raiseInboxRevision();
    reloadIdentity();
}

void CRMPaneController::unmerge(const QString& mergeId)
{
    press(QStringLiteral("Undoing the merge"), true,
          [&] { return MergeQueries(m_inspector.db()).unmergeContacts(mergeId); });
    m_inspector.raiseInboxRevision();
    reloadIdentity();
}

void CRMPaneController::forgetMemory(const QString& entryId)
{
    // A missing table makes the delete fail; the reload shows what is stored.
    press(QStringLiteral("Forgetting the fact"), true,
          [&] { return CRMQueries(m_inspector.db()).forgetMemoryEntry(entryId); });
    reloadMemories();
}

QString CRMPaneController::signalReason(const QString& signal)
{
    if (signal == QLatin1String("email"))
        return QStringLiteral("matching email");
    if (signal == QLatin1String("phone"))
        return QStringLiteral("matching phone");
    return QStringLiteral("similar name (weak)");
}

QString CRMPaneController::signalIcon(const QString& signal)
{
    return isWeakSignal(signal) ? QStringLiteral("questionmark.circle") : QStringLiteral("link.circle.fill");
}

bool CRMPaneController::isWeakSignal(const QString& signal)
{
    return signal != QLatin1String("email") && signal != QLatin1String("phone");
}

// ---- Details, deals, notes, tasks and activity --------------------------------------------------------------------

void CRMPaneController::reloadCRM()
{
    readCRM();
    emit crmChanged();
}

bool CRMPaneController::readCRM()
{
    // The contact itself, not its effective contact: the database widens the details to the merge group on its own.
    LocalDB& db = m_inspector.db();
    const LocalDB::ReadCheck readCheck(db);
    CRMQueries crm(db);
    ContactInfoRow info = crm.fetchContactInfo(m_contact.id);
    QList<CRMDealRow> deals = crm.fetchContactDeals(m_contact.id, dealLimit);
    QList<CRMTaskRow> tasks = crm.fetchContactTasks(m_contact.id, false, taskLimit);
    QList<ContactActivityRow> activity = crm.fetchContactActivity(m_contact.id, activityLimit);
    if (readCheck.failed())
        setErrorText(db.failure(loadingFailed).message);
    if (info == m_contactInfo && deals == m_deals && tasks == m_tasks && activity == m_activity)
        return false;
    m_contactInfo = std::move(info);
    m_deals = std::move(deals);
    m_tasks = std::move(tasks);
    m_activity = std::move(activity);
    return true;
}

QList<InfoPair> CRMPaneController::infoPairs(const ContactInfoRow& info, const ChannelName& channelName)
{
    const QString separator = QStringLiteral(", ");
    QList<InfoPair> pairs;
    const auto add = [&](const char* label, const QStringList& values) {
        if (!values.isEmpty())
            pairs.append(InfoPair { QString::fromLatin1(label), values.join(separator) });
    };
    add("Email", info.emails);
    add("Phone", info.phones);
    QStringList channels;
    for (const QString& code : info.platforms)
        channels.append(channelName(code));
    add("Channel", channels);
    add("Handle", info.handles.mid(0, handlesShown));
    add("Company", info.companies);
    return pairs;
}

QStringList CRMPaneController::dealMeta(const CRMDealRow& deal)
{
    QStringList parts;
    if (!deal.stage.isEmpty())
        parts.append(deal.stage);
    if (!deal.value.isEmpty())
        parts.append(deal.value);
    parts.append(relTime(deal.updatedAt));
    return parts;
}

QString CRMPaneController::taskMeta(const CRMTaskRow& task)
{
    QStringList parts;
    if (!task.priority.isEmpty())
        parts.append(task.priority);
    if (!task.due.isEmpty())
        parts.append(task.due);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString CRMPaneController::activityIcon(const QString& kind)
{
    if (kind == QLatin1String("Call"))
        return QStringLiteral("phone.fill");
    if (kind == QLatin1String("Note"))
        return QStringLiteral("note.text");
    return QStringLiteral("bubble.left.fill");
}

QString CRMPaneController::activityDetail(const ContactActivityRow& item)
{
    return item.detail.isEmpty() ? relTime(item.ts) : OutsideText::shown(item.detail);
}

void CRMPaneController::setDraft(const QString& text)
{
    if (text == m_draft)
        return;
    m_draft = text;
    emit draftChanged(m_draft);
}

void CRMPaneController::setTaskDraft(const QString& text)
{
    if (text == m_taskDraft)
        return;
    m_taskDraft = text;
    emit taskDraftChanged(m_taskDraft);
}

void CRMPaneController::addNote()
{
    // The inbox decides whether the text is worth a note and stores it for its selected contact. A note that could
    // not be stored stays in the field with the reason above it.
    if (m_onAddNote && !report(m_onAddNote(m_draft)))
        return;
    setDraft(QString());
    reloadCRM();
}

bool CRMPaneController::addTask()
{
    if (!press(QStringLiteral("Adding the task"), false,
               [&] { return CRMQueries(m_inspector.db()).insertCRMTask(m_contact.id, m_taskDraft); }))
        return false;
    setTaskDraft(QString());
    reloadCRM();
    return true;
}

bool CRMPaneController::completeTask(const QString& taskId)
{
    if (!press(QStringLiteral("Completing the task"), true,
               [&] { return CRMQueries(m_inspector.db()).completeCRMTask(taskId); }))
        return false;
    reloadCRM();
    m_inspector.raiseInboxRevision();
    return true;
}

void CRMPaneController::setShowAddDeal(bool show)
{
    if (show == m_showAddDeal)
        return;
    m_showAddDeal = show;
    emit showAddDealChanged(m_showAddDeal);
}

bool CRMPaneController::submitDeal(const QString& name, const QString& stage, const QString& value)
{
    if (!press(QStringLiteral("Adding the deal"), false,
               [&] { return CRMQueries(m_inspector.db()).insertCRMDeal(m_contact.id, name, stage, value); }))
        return false;
    reloadCRM();
    m_inspector.raiseInboxRevision();
    return true;
}

// ---- Actions ------------------------------------------------------------------------------------------------------

void CRMPaneController::message()
{
    AppNotifications::post(NotificationName::focusComposer);
}
