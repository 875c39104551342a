#include "work/lens/WorkLensController.h"

#include "base/AppNotifications.h"
#include "base/OutsideText.h"
#include "db/CRMQueries.h"
#include "db/DigestQueries.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "work/console/WorkSeeds.h"
#include "work/lens/WorkLensRules.h"
#include "work/ops/OpsRules.h"

#include <QDateTime>
#include <QLocale>
#include <QSettings>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

const QString unassigned = u"unassigned"_s;
} // namespace

WorkLensController::WorkLensController(WorkLens lens, LocalDB& db, const QString& dbPath, EngineManager* engine,
                                       DraftDispatcher* drafts, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_lens(lens)
    , m_db(db)
    , m_dbPath(dbPath)
    , m_engine(engine)
    , m_drafts(drafts)
    , m_ticks(this, scheduler, refreshIntervalMs, [this] { tick(); })
{
    if (m_engine)
        connect(m_engine, &EngineManager::inboxRevisionChanged, this, [this] { m_inboxChanged.request(); });
    if (m_drafts)
        connect(m_drafts, &DraftDispatcher::pendingDraftsChanged, this, &WorkLensController::changed);
    refresh();
    m_ticks.start();
}

WorkLensSnapshot WorkLensController::read(LocalDB& db, WorkLens lens, const QString& search)
{
    const QString module = workLensModule(lens);
    WorkLensSnapshot snapshot;
    snapshot.search = search.trimmed().toLower();
    WorkQueries work(db);
    // Only open items that hold the search, in the query: many closed ones, or rows without the words, first in the
    // order would fill the limit and hide them all.
    snapshot.openItems = work.fetchWorkItemsExcept(module, OpsRules::closedWorkStatuses(), itemLimit, snapshot.search);
    snapshot.openItemTotal = work.countWorkItemsExcept(module, OpsRules::closedWorkStatuses(), snapshot.search);
    for (const auto& [context, count] :
         work.countWorkItemsByContextExcept(module, OpsRules::closedWorkStatuses(), snapshot.search))
        snapshot.openItemsByContext.insert(context, count);
    // The lens's conversations only, in the query: other channels first in the order would fill the limit.
    InboxGlanceChoice conversations = WorkLensRules::lensConversations(lens);
    conversations.search = snapshot.search;
    snapshot.conversations = DigestQueries(db).fetchInboxGlance(glanceLimit, conversations);
    snapshot.conversationsCapped = snapshot.conversations.size() >= glanceLimit;
    snapshot.contexts = work.fetchWorkContexts(module, contextLimit);
    snapshot.contextTotal = work.countWorkContexts(module);
    if (lens == WorkLens::Gtm)
        snapshot.stageKPIs = WorkLensRules::gtmStageKPIs(CRMQueries(db).fetchCRMDeals());
    return snapshot;
}

void WorkLensController::tick()
{
    ++m_refreshToken;
    refresh();
}

void WorkLensController::refresh()
{
    // A read slower than the ticks is not overtaken (or none would ever arrive): one more read follows it.
    if (m_read.running()) {
        m_readAgain = true;
        return;
    }
    startRead();
}

void WorkLensController::startRead()
{
    m_readAgain = false;
    readOnWorker(
        m_read, m_dbPath, [lens = m_lens, search = m_search](LocalDB& db) { return read(db, lens, search); },
        [this](WorkLensSnapshot snapshot) {
            m_snapshot = std::move(snapshot);
            m_contextTitles.clear();
            for (const WorkContextRow& context : std::as_const(m_snapshot.contexts))
                m_contextTitles.insert(context.id, WorkSeeds::contextTitle(context));
            regroup();
            m_loaded = true;
            emit changed();
            if (m_readAgain)
                startRead();
        });
}

void WorkLensController::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    m_search = search;
    // The field keeps what was typed; the lists are those of the read for it, on its worker.
    emit changed();
    refresh();
}

void WorkLensController::regroup()
{
    m_items.clear();
    m_groups.clear();
    m_groupKeys.clear();
    for (const WorkItemRecord& item : std::as_const(m_snapshot.openItems)) {
        m_items << item;
        const QString key = item.contextId.isEmpty() ? unassigned : item.contextId;
        QList<WorkItemRecord>& group = m_groups[key];
        if (group.isEmpty())
            m_groupKeys << key;
        group << item;
    }
    // Equal titles are ordered by key, so groups keep their places from one read to the next.
    std::sort(m_groupKeys.begin(), m_groupKeys.end(), [this](const QString& a, const QString& b) {
        if ((a == unassigned) != (b == unassigned))
            return b == unassigned;
        const QString titleA = titleForContext(a);
        const QString titleB = titleForContext(b);
        if (titleA != titleB)
            return titleA < titleB;
        return a < b;
    });
}

QList<WorkItemRecord> WorkLensController::workItems() const
{
    return m_items;
}

QList<InboxGlanceRow> WorkLensController::conversations() const
{
    return m_snapshot.conversations;
}

QString WorkLensController::conversationCount() const
{
    return QString::number(conversations().size()) + (m_snapshot.conversationsCapped ? u"+"_s : QString());
}

QList<WorkLensMetric> WorkLensController::metrics() const
{
    QList<WorkLensMetric> metrics;
    if (m_lens == WorkLens::Gtm) {
        for (const auto& [stage, count] : m_snapshot.stageKPIs)
            metrics << WorkLensMetric { stage, QString::number(count), u"chart.bar"_s };
        const qsizetype drafts = m_drafts ? m_drafts->pendingDrafts().size() : 0;
        // The dispatcher lists the first drafts only.
        const QString shown
            = QString::number(drafts) + (drafts >= DraftDispatcher::draftListLimit ? u"+"_s : QString());
        metrics << WorkLensMetric { u"Draft Approvals"_s, shown, u"checkmark.seal"_s };
        return metrics;
    }
    // The lists stop at their limits; the figures count every row (that the search finds).
    const QString open = QString::number(std::max<qsizetype>(m_snapshot.openItemTotal, m_items.size()));
    metrics << WorkLensMetric { u"Open Delivery"_s, open, u"checklist"_s };
    metrics << WorkLensMetric {
        u"Clients"_s, QString::number(std::max<qsizetype>(m_snapshot.contextTotal, m_snapshot.contexts.size())),
        u"person.2"_s
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const WorkContextRow& context : m_snapshot.contexts.mid(0, 2))
        metrics << WorkLensMetric { WorkSeeds::contextTitle(context),
                                    WorkLensRules::relativeISO(context.updatedAt, now, QLocale()), u"clock"_s };
    return metrics;
}

QString WorkLensController::titleForContext(const QString& key) const
{
    if (key == unassigned)
        return u"Unassigned"_s;
    return m_contextTitles.value(key, OutsideText::line(key));
}

QStringList WorkLensController::groupedWorkKeys() const
{
    return m_groupKeys;
}

QList<WorkItemRecord> WorkLensController::groupItems(const QString& key) const
{
    return m_groups.value(key);
}

QString WorkLensController::groupCount(const QString& key) const
{
    const qsizetype shown = m_groups.value(key).size();
    const int total = m_snapshot.openItemsByContext.value(key == unassigned ? QString() : key);
    return QString::number(std::max<qsizetype>(total, shown));
}

void WorkLensController::openConversation(const InboxGlanceRow& row) const
{
    // A conversation without a contact still opens the inbox, named by its own id. The inbox lists contacts and has
    // nothing to select for it, so only the shell hears this post (the inbox is built after it).
    if (row.contactId.isEmpty()) {
        AppNotifications::post(NotificationName::openConversation, row.id);
        return;
    }
    // The first post switches the shell to the inbox, which builds its screen on the next turn of the loop; the
    // queued second one reaches that screen, so the contact ends up selected.
    AppNotifications::post(NotificationName::openConversation, row.contactId);
    AppNotifications::postQueued(NotificationName::openConversation, row.contactId);
}

void WorkLensController::openConsole(const QString& module, const QString& preferenceKey, const QString& value)
{
    QSettings().setValue(preferenceKey, value);
    AppNotifications::post(NotificationName::openWorkConsole, module);
}

void WorkLensController::openWorkItem(const WorkItemRecord& item) const
{
    openConsole(item.module, u"qorv."_s + item.module + u".module"_s, u"terminalChat"_s);
}

void WorkLensController::openModuleWorkConsole() const
{
    const QString module = workLensModule(m_lens);
    openConsole(module, u"qorv."_s + module + u".module"_s, u"terminalChat"_s);
}

void WorkLensController::openApprovals() const
{
    openConsole(u"ops"_s, u"qorv.ops.module"_s, u"approvals"_s);
}
