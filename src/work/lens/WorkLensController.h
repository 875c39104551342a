#pragma once

#include "base/CoalescedCall.h"
#include "base/ScreenTicks.h"
#include "base/WorkerRead.h"
#include "db/DigestRows.h"
#include "db/WorkRows.h"
#include "work/lens/WorkLens.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class DraftDispatcher;
class EngineManager;
class LocalDB;
class Scheduler;

// What one work lens shows, read in one go on a worker.
struct WorkLensSnapshot
{
    // The module's open items (closed statuses left out), by priority, newest first.
    QList<WorkItemRecord> openItems;
    // The inbox's live conversations that belong to the lens, unread first, then newest.
    QList<InboxGlanceRow> conversations;
    // The module's contexts, most recently updated first.
    QList<WorkContextRow> contexts;
    // GTM only: up to three (stage, open deals) pairs.
    QList<QPair<QString, int>> stageKPIs;
    // How many there are, whatever the lists' limits: open items and contexts of the module, and open items by
    // context (an empty key for those of none).
    int openItemTotal = 0;
    int contextTotal = 0;
    QHash<QString, int> openItemsByContext;
    // The search the lists and item counts were read for (trimmed and lower-cased; empty: none).
    QString search;
    // The inbox's glance stopped at its limit: more of the lens's conversations may be past it.
    bool conversationsCapped = false;
};

// One key figure of the lens.
struct WorkLensMetric
{
    QString label;
    QString value;
    QString icon;
};

// The CX or GTM work lens: a snapshot of the module's open work, the lens's conversations and key figures, read on
// a worker every 3 s while the lens is on screen, each time it comes back on screen and when the inbox changes (the
// newest read winning, a read still running followed by one more),
// the filter over the loaded rows, and the hand-overs to the inbox, the console and the Ops approvals. It writes no
// rows: each hand-over writes at most one preference and posts one notification. GUI thread only.
class WorkLensController final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 refreshIntervalMs = 3000;
    static constexpr int itemLimit = 300;
    static constexpr int glanceLimit = 100;
    static constexpr int contextLimit = 200;

    // `engine` gives the inbox revision and `drafts` the drafts waiting for approval; either may be null in tests.
    WorkLensController(WorkLens lens, LocalDB& db, const QString& dbPath, EngineManager* engine,
                       DraftDispatcher* drafts, Scheduler& scheduler, QObject* parent = nullptr);

    WorkLens lens() const { return m_lens; }
    // `search` as a search field holds it: the read lists and counts only the open items and conversations that hold
    // it.
    static WorkLensSnapshot read(LocalDB& db, WorkLens lens, const QString& search = {});
    void refresh();
    bool loaded() const { return m_loaded; }
    const WorkLensSnapshot& snapshot() const { return m_snapshot; }
    // Raised by the 3 s timer and by each return to the screen.
    int refreshToken() const { return m_refreshToken; }
    // The lens came on screen or went off it (see ScreenTicks).
    void appeared() { m_ticks.appeared(); }
    void disappeared() { m_ticks.disappeared(); }

    QString search() const { return m_search; }
    // What the user typed is kept as typed; the lists, counts and figures follow once the read for it comes back.
    void setSearch(const QString& search);
    QList<WorkItemRecord> workItems() const;
    QList<InboxGlanceRow> conversations() const;
    // How many conversations are listed, with a "+" when more may be past the glance's limit.
    QString conversationCount() const;
    QList<WorkLensMetric> metrics() const;
    // The group keys of the filtered items: context ids by the title of their context, "unassigned" last.
    QStringList groupedWorkKeys() const;
    // "Unassigned", the context's title, or the key itself for a context the lens did not read.
    QString titleForContext(const QString& key) const;
    QList<WorkItemRecord> groupItems(const QString& key) const;
    // How many open items the group holds (that the search finds), also past those listed.
    QString groupCount(const QString& key) const;

    // Selects the inbox and then, once it is on screen, the conversation's contact; a conversation without a contact
    // only opens the inbox.
    void openConversation(const InboxGlanceRow& row) const;
    void openWorkItem(const WorkItemRecord& item) const;
    void openModuleWorkConsole() const;
    void openApprovals() const;

signals:
    void changed();

private:
    void tick();
    void startRead();
    // The items and their groups, worked out once for each snapshot.
    void regroup();
    static void openConsole(const QString& module, const QString& preferenceKey, const QString& value);

    WorkLens m_lens;
    LocalDB& m_db;
    QString m_dbPath;
    EngineManager* m_engine;
    DraftDispatcher* m_drafts;
    ScreenTicks m_ticks;
    bool m_readAgain = false;
    WorkerRead m_read { this };
    // Inbox changes come in bursts (an engine ingesting a backlog): one read per event-loop turn serves them all.
    CoalescedCall m_inboxChanged { this, [this] { refresh(); } };
    WorkLensSnapshot m_snapshot;
    QHash<QString, QString> m_contextTitles;
    bool m_loaded = false;
    int m_refreshToken = 0;
    QString m_search;
    QList<WorkItemRecord> m_items;
    QStringList m_groupKeys;
    QHash<QString, QList<WorkItemRecord>> m_groups;
};
