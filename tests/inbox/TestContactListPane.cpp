#include "inbox/ContactListPane.h"

#include "TestRegistry.h"
#include "engines/McpServerProcess.h"
#include "inbox/ContactListModel.h"
#include "inbox/ContactRowDelegate.h"
#include "inbox/InboxFixture.h"
#include "inbox/InboxViewButton.h"
#include "inbox/WebChannelStalenessBanner.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace TestContactListPaneFile {
namespace {
using namespace Qt::StringLiterals;

const QString wa = u"WHATSAPP"_s;
using Kind = ContactListModel::ItemKind;

struct Pane
{
    InboxFixture f;
    ContactListPane pane { &f.inbox, &f.store };

    void show()
    {
        pane.resize(300, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane, TestWait::timeoutMs));
    }

    QStringList menuTexts(const ContactRow& contact)
    {
        QMenu* menu = pane.contextMenuFor(contact);
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << action->text();
        menu->deleteLater();
        return texts;
    }

    QAction* menuAction(const ContactRow& contact, const QString& text)
    {
        for (QAction* action : pane.contextMenuFor(contact)->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    std::optional<QString> scalar(const QString& sql) { return f.database.engineScalar(sql); }

    void waitForReload()
    {
        QSignalSpy reloaded(&f.inbox, &InboxController::reloadCompleted);
        QVERIFY(f.waitForRevisionReload(reloaded));
        // A read that waited for this one to end comes next.
        f.settle();
    }

    // Sixty conversations of today, a minute apart, more than the list shows at once.
    void showSixtyOfToday()
    {
        for (int i = 0; i < 60; ++i)
            f.addConversation(wa, u"a"_s, QString::number(1000 + i), u"Contact %1"_s.arg(i),
                              msAt(15, 10) - qint64(i) * 60'000);
        show();
        waitForReload();
    }

    QString topRowKey() const
    {
        return pane.listView()->indexAt(QPoint(1, 1)).data(ContactListModel::KeyRole).toString();
    }
};
} // namespace

class TestContactListPane final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void emptyStateNamesTheFilterAndClearsIt()
    {
        Pane p;
        p.f.addConversation(wa, u"a"_s, u"111"_s, u"Ann"_s, msAt(15, 9));
        p.show();
        p.f.inbox.setFilter(InboxFilter::needsMe);
        p.waitForReload();
        QVERIFY(p.pane.showsEmptyState());
        QCOMPARE(p.pane.emptyTitleLabel()->text(), u"No conversations need you \u2014 view filter active"_s);
        QVERIFY(p.pane.emptyDetailLabel()->isHidden());
        QVERIFY(!p.pane.clearFilterButton()->isHidden());

        p.pane.clearFilterButton()->click();
        QCOMPARE(p.f.inbox.filter(), InboxFilter::all);
        p.waitForReload();
        QVERIFY(!p.pane.showsEmptyState());

        // With the All chip and nothing to list: the pairing hint and no way to clear.
        p.f.inbox.setChannelFilter(u"TELEGRAM"_s);
        QCOMPARE(p.pane.emptyTitleLabel()->text(), u"No TELEGRAM conversations \u2014 channel filter active"_s);
        p.pane.clearFilterButton()->click();
        QVERIFY(!p.pane.showsEmptyState());
        p.f.database.engineExec(u"DELETE FROM unified_conversation;"_s);
        p.f.manager.bumpInboxRevision();
        p.waitForReload();
        QCOMPARE(p.pane.emptyTitleLabel()->text(), u"No conversations"_s);
        QCOMPARE(p.pane.emptyDetailLabel()->text(), u"Pair a WhatsApp account in Accounts \u2014 chats appear here."_s);
        QVERIFY(p.pane.clearFilterButton()->isHidden());
    }

    void rowActionsArchiveMuteAndMarkRead()
    {
        Pane p;
        const QString annChat = p.f.addConversation(wa, u"a"_s, u"111"_s, u"Ann"_s, msAt(15, 9));
        p.f.addConversation(wa, u"a"_s, u"222"_s, u"Bob"_s, msAt(15, 8), 4);
        p.show();
        p.waitForReload();
        const ContactRow ann = *p.f.inbox.selected();
        QCOMPARE(ann.name, u"Ann"_s);
        QCOMPARE(p.menuTexts(ann), QStringList({ u"Archive"_s, u"Mute"_s }));

        p.menuAction(ann, u"Mute"_s)->trigger();
        QCOMPARE(p.scalar(u"SELECT muted FROM unified_conversation WHERE id='%1'"_s.arg(annChat)),
                 std::optional(u"1"_s));

        // Archiving the open contact clears the selection; the reload then opens the next one.
        p.menuAction(ann, u"Archive"_s)->trigger();
        QCOMPARE(p.f.inbox.selectedId(), std::nullopt);
        p.waitForReload();
        QCOMPARE(p.f.inbox.selectedId(), std::optional(u"ct:WHATSAPP:222"_s));

        // The hover buttons of a row reach the controller as well.
        p.f.inbox.setFilter(InboxFilter::archived);
        p.waitForReload();
        const ContactRow archived = p.f.inbox.contacts().constFirst();
        QCOMPARE(p.menuTexts(archived), QStringList({ u"Unarchive"_s, u"Unmute"_s }));
        emit p.pane.rowDelegate()->archiveRequested(archived.id);
        QCOMPARE(p.scalar(u"SELECT archived_at IS NULL FROM unified_conversation WHERE id='%1'"_s.arg(annChat)),
                 std::optional(u"1"_s));
    }

    void openingAConversationClearsItsBadgeAtOnce()
    {
        Pane p;
        p.f.addConversation(wa, u"a"_s, u"111"_s, u"Ann"_s, msAt(15, 9));
        p.f.addConversation(wa, u"a"_s, u"222"_s, u"Bob"_s, msAt(15, 8), 4);
        p.show();
        p.waitForReload();
        p.f.manager.refreshUnreadBadge();
        QTRY_COMPARE(p.f.manager.unreadTotal(), 4);
        const auto bobUnread = [&p] {
            const QModelIndex bob = p.pane.model()->index(p.pane.model()->rowOfContact(u"ct:WHATSAPP:222"_s));
            return bob.data(ContactRowDelegate::ContactRowRole).value<ContactRow>().unread;
        };
        QCOMPARE(bobUnread(), 4);

        // A click on the row opens it: the database says read, and the row's badge and the total follow.
        QListView* list = p.pane.listView();
        const QModelIndex bob = p.pane.model()->index(p.pane.model()->rowOfContact(u"ct:WHATSAPP:222"_s));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(bob).center());
        QCOMPARE(p.f.inbox.selectedId(), std::optional(u"ct:WHATSAPP:222"_s));
        QCOMPARE(p.scalar(u"SELECT unread FROM unified_conversation WHERE contact_id='ct:WHATSAPP:222'"_s),
                 std::optional(u"0"_s));
        p.waitForReload();
        QCOMPARE(bobUnread(), 0);
        QTRY_COMPARE(p.f.manager.unreadTotal(), 0);
    }

    void selectionAndScrollSurviveAReload()
    {
        Pane p;
        p.showSixtyOfToday();
        p.f.inbox.setSelectedId(u"ct:WHATSAPP:1030"_s);
        QScrollBar* bar = p.pane.listView()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const QString top = p.topRowKey();
        QVERIFY(!top.isEmpty());
        QCOMPARE(p.pane.pinnedHeader(), u"TODAY"_s);

        // A new conversation comes in at the top: the rows change, the reader's place does not.
        QSignalSpy resets(p.pane.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(p.pane.model(), &QAbstractItemModel::rowsInserted);
        p.f.addConversation(wa, u"a"_s, u"999"_s, u"Newcomer"_s, msAt(15, 11));
        p.f.manager.bumpInboxRevision();
        p.waitForReload();
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(p.topRowKey(), top);
        const QModelIndexList selected = p.pane.listView()->selectionModel()->selectedIndexes();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst().data(ContactListModel::ContactIdRole).toString(), u"ct:WHATSAPP:1030"_s);

        // The row at the top gets news and moves up to the head of the list: the rows after it stay where they were.
        QListView* list = p.pane.listView();
        const QModelIndex topIndex = list->indexAt(QPoint(1, 1));
        const QModelIndex next = p.pane.model()->index(topIndex.row() + 1);
        const QString nextKey = next.data(ContactListModel::KeyRole).toString();
        const int nextTop = list->visualRect(next).top();
        const QString moving = topIndex.data(ContactListModel::ContactIdRole).toString();
        QSignalSpy moved(p.pane.model(), &QAbstractItemModel::rowsMoved);
        p.f.database.engineExec(
            u"UPDATE unified_conversation SET last_ts=%1 WHERE contact_id='%2';"_s.arg(msAt(15, 12)).arg(moving));
        p.f.manager.bumpInboxRevision();
        p.waitForReload();
        QCOMPARE(resets.size(), 0);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(p.pane.model()->rowOfContact(moving), 1);
        QCOMPARE(list->visualRect(p.pane.model()->index(p.pane.model()->rowOfContact(nextKey.mid(2)))).top(), nextTop);
        QCOMPARE(
            list->selectionModel()->selectedIndexes().constFirst().data(ContactListModel::ContactIdRole).toString(),
            u"ct:WHATSAPP:1030"_s);

        // At the top, the list stays at the top so the newest rows show.
        bar->setValue(0);
        p.f.addConversation(wa, u"a"_s, u"998"_s, u"Newer"_s, msAt(15, 12) - 1);
        p.f.manager.bumpInboxRevision();
        p.waitForReload();
        QCOMPARE(bar->value(), 0);
        QCOMPARE(p.pane.pinnedHeader(), QString());
    }

    void aNewSearchShowsItsFirstHitBelowItsHeader()
    {
        Pane p;
        p.showSixtyOfToday();
        QScrollBar* bar = p.pane.listView()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QCOMPARE(p.pane.pinnedHeader(), u"TODAY"_s);

        // Every contact matches, so the results are as long as the list that was scrolled.
        QSignalSpy reloaded(&p.f.inbox, &InboxController::reloadCompleted);
        p.f.inbox.setSearch(u"Contact"_s);
        p.f.scheduler.advance(1000);
        QVERIFY(reloaded.wait(TestWait::timeoutMs));
        p.f.settle();
        QVERIFY(p.f.inbox.isSearching());
        QListView* list = p.pane.listView();
        const QModelIndex header = p.pane.model()->index(0);
        const QModelIndex first = p.pane.model()->index(1);
        QCOMPARE(Kind(header.data(ContactListModel::KindRole).toInt()), Kind::header);
        QCOMPARE(first.data(ContactListModel::ContactIdRole).toString(), u"ct:WHATSAPP:1000"_s);
        QCOMPARE(list->visualRect(header).top(), 0);
        QVERIFY(list->visualRect(first).top() >= list->visualRect(header).bottom());
        QCOMPARE(p.pane.pinnedHeader(), QString());

        // A reload of the same search keeps the reader's place.
        bar->setValue(bar->maximum() / 2);
        const QString top = p.topRowKey();
        p.f.manager.bumpInboxRevision();
        p.waitForReload();
        QCOMPARE(p.topRowKey(), top);
    }

    void stalenessBannerRetriesTheWebSync()
    {
        Pane p;
        p.f.addConversation(u"LINKEDIN"_s, u"li"_s, u"p1"_s, u"Pat"_s, msAt(15, 12) - 3 * 3600'000);
        p.show();
        p.waitForReload();
        QCOMPARE(p.pane.banners().size(), 1);
        QCOMPARE(p.pane.banners().constFirst()->channel(), u"LINKEDIN"_s);
        // The retry starts the MCP server on the configured port, as every other start does.
        const int port = McpServerProcess::defaultPort + 11;
        qputenv(McpServerProcess::portVariable, QByteArray::number(port));
        const auto restore = qScopeGuard([] { qunsetenv(McpServerProcess::portVariable); });
        WebChannelStalenessBanner* banner = p.pane.banners().constFirst();
        const QString script = p.f.fake.engineDir() + u"/src/qorv-mcp.ts"_s;
        QVERIFY(QFile::rename(script, script + u".away"_s));

        // A server that cannot start: the pull is queued, and the banner says why it will not come.
        banner->retryButton()->click();
        QCOMPARE(p.scalar(u"SELECT count(*) FROM sync_command WHERE source='inbox:linkedin:retry'"_s),
                 std::optional(u"1"_s));
        QCOMPARE(p.f.manager.mcpPort(), port);
        QTRY_VERIFY(banner->retryButton()->isEnabled());
        QVERIFY2(banner->retryResult().startsWith(u"Retry failed: The MCP server could not start: "_s),
                 qPrintable(banner->retryResult()));

        // Another program holds the write lock: the retry waits for it no longer than a press, queues nothing and
        // says the database is busy.
        p.f.db().setBusyTimeout(100);
        QVERIFY(p.f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        banner->retryButton()->click();
        QVERIFY(p.f.database.engineExec(u"COMMIT;"_s));
        QTRY_VERIFY(banner->retryButton()->isEnabled());
        QCOMPARE(banner->retryResult(),
                 u"Retry failed: Asking for a web sync failed: the database is busy (another program is writing)"_s);
        QCOMPARE(p.scalar(u"SELECT count(*) FROM sync_command WHERE source='inbox:linkedin:retry'"_s),
                 std::optional(u"1"_s));
        p.f.db().setBusyTimeout(5000);

        // With the server there, the button is busy while it starts, then says the pull is queued.
        QVERIFY(QFile::rename(script + u".away"_s, script));
        banner->retryButton()->click();
        QVERIFY(!banner->retryButton()->isEnabled());
        QCOMPARE(banner->retryButton()->text(), u"Retrying…"_s);
        QCOMPARE(banner->retryResult(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(banner->retryResult(), u"Web pull queued"_s, TestWait::timeoutMs);
        QCOMPARE(banner->retryButton()->text(), u"Retry"_s);
        QVERIFY(banner->retryButton()->isEnabled());
        QVERIFY(p.f.manager.mcpRunning());
        p.f.manager.stopUnifiedMCP();
    }
};

PAVONET_TEST_CLASS(TestContactListPane)
} // namespace TestContactListPaneFile
#include "TestContactListPane.moc"
