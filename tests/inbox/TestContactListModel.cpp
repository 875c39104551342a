#include "inbox/ContactListModel.h"

#include "TestRegistry.h"
#include "inbox/ContactRowDelegate.h"
#include "inbox/InboxFixture.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

namespace TestContactListModelFile {
namespace {
using namespace Qt::StringLiterals;

const QString wa = u"WHATSAPP"_s;

QStringList keys(const ContactListModel& model)
{
    QStringList list;
    for (const ContactListModel::Item& item : model.items())
        list << item.key;
    return list;
}

// Counts what the model told its views, by kind.
struct Changes
{
    explicit Changes(const ContactListModel& model)
        : resets(&model, &QAbstractItemModel::modelReset)
        , changed(&model, &QAbstractItemModel::dataChanged)
        , inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , moved(&model, &QAbstractItemModel::rowsMoved)
    {
    }
    qsizetype total() const { return resets.size() + changed.size() + inserted.size() + removed.size() + moved.size(); }
    QSignalSpy resets;
    QSignalSpy changed;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy moved;
};
} // namespace

class TestContactListModel final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void rowsFollowDateGroupsNoticeAndSearch()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"111"_s, u"Ann"_s, msAt(15, 9));
        f.addConversation(wa, u"a"_s, u"222"_s, u"Bob"_s, msAt(14, 9));
        const QString anna = f.addConversation(wa, u"a"_s, u"333"_s, u"Annabel"_s, msAt(15, 8));
        f.addMessage(anna, u"wa:msg:X1"_s, msAt(15, 8), u"an invoice"_s);
        ContactListModel model(&f.inbox);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.reloadNow();

        QCOMPARE(keys(model),
                 QStringList({ u"h:Today"_s, u"c:ct:WHATSAPP:111"_s, u"c:ct:WHATSAPP:333"_s, u"h:Yesterday"_s,
                               u"c:ct:WHATSAPP:222"_s }));
        QCOMPARE(model.index(0).data().toString(), u"TODAY"_s);
        QVERIFY(model.index(0).data(ContactListModel::PinnedRole).toBool());
        QVERIFY(!(model.flags(model.index(0)) & Qt::ItemIsSelectable));
        QCOMPARE(model.index(4).data(ContactListModel::SectionRole).toString(), u"Yesterday"_s);
        const auto row = model.index(1).data(ContactRowDelegate::ContactRowRole).value<ContactRow>();
        QCOMPARE(row.name, u"Ann"_s);

        // Searching lists people, then the message hits; neither header stays pinned.
        f.inbox.setSearch(u"inv"_s);
        QCOMPARE(keys(model).constFirst(), u"h:People"_s);
        QSignalSpy reloaded(&f.inbox, &InboxController::reloadCompleted);
        f.scheduler.advance(InboxController::searchDebounceMs);
        QVERIFY(reloaded.wait(TestWait::timeoutMs));
        QCOMPARE(keys(model),
                 QStringList({ u"h:People"_s, u"c:ct:WHATSAPP:333"_s, u"h:Messages"_s, u"m:wa:msg:X1"_s }));
        QVERIFY(!model.index(0).data(ContactListModel::PinnedRole).toBool());
        QCOMPARE(model.index(3).data(ContactListModel::ContactIdRole).toString(), u"ct:WHATSAPP:333"_s);
        QVERIFY(!(model.flags(model.index(3)) & Qt::ItemIsSelectable));
    }

    void searchShowsMessageHitsWhenNoContactMatches()
    {
        InboxFixture f;
        const QString ann = f.addConversation(wa, u"a"_s, u"111"_s, u"Ann"_s, msAt(15, 9));
        f.addMessage(ann, u"wa:msg:A1"_s, msAt(15, 8), u"the invoice is late"_s);
        f.addMessage(ann, u"wa:msg:A2"_s, msAt(15, 9), u"see you"_s);
        ContactListModel model(&f.inbox);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.reloadNow();

        QSignalSpy reloaded(&f.inbox, &InboxController::reloadCompleted);
        f.inbox.setSearch(u"invoice"_s);
        f.scheduler.advance(InboxController::searchDebounceMs);
        QVERIFY(reloaded.wait(TestWait::timeoutMs));
        QVERIFY(f.inbox.contacts().isEmpty());
        QCOMPARE(keys(model), QStringList({ u"h:Messages"_s, u"m:wa:msg:A1"_s }));
    }

    void unreadSortDrawsTheRowsInItsOrder()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"111"_s, u"Ann"_s, msAt(15, 9), 0);
        f.addConversation(wa, u"a"_s, u"222"_s, u"Bob"_s, msAt(15, 8), 2);
        f.addConversation(wa, u"a"_s, u"333"_s, u"Cid"_s, msAt(14, 8), 5);
        ContactListModel model(&f.inbox);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.reloadNow();

        f.inbox.setSort(InboxController::SortMode::unread);
        QCOMPARE(keys(model), QStringList({ u"c:ct:WHATSAPP:333"_s, u"c:ct:WHATSAPP:222"_s, u"c:ct:WHATSAPP:111"_s }));
        QCOMPARE(InboxFixture::ids(f.inbox.shownOrder()),
                 QStringList({ u"ct:WHATSAPP:333"_s, u"ct:WHATSAPP:222"_s, u"ct:WHATSAPP:111"_s }));
        f.inbox.setSort(InboxController::SortMode::recent);
        QCOMPARE(keys(model),
                 QStringList({ u"h:Today"_s, u"c:ct:WHATSAPP:111"_s, u"c:ct:WHATSAPP:222"_s, u"h:Yesterday"_s,
                               u"c:ct:WHATSAPP:333"_s }));
    }

    void rowsChangeInPlaceAndTheModelNeverResets()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"111"_s, u"Ann"_s, msAt(15, 9));
        const QString bob = f.addConversation(wa, u"a"_s, u"222"_s, u"Bob"_s, msAt(15, 8));
        const QString dee = f.addConversation(wa, u"a"_s, u"444"_s, u"Dee"_s, msAt(14, 8));
        ContactListModel model(&f.inbox);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.reloadNow();
        const QStringList before = keys(model);
        QCOMPARE(before,
                 QStringList({ u"h:Today"_s, u"c:ct:WHATSAPP:111"_s, u"c:ct:WHATSAPP:222"_s, u"h:Yesterday"_s,
                               u"c:ct:WHATSAPP:444"_s }));

        // A revision that changed nothing the list shows: no signal at all.
        {
            Changes changes(model);
            QSignalSpy reloaded(&f.inbox, &InboxController::reloadCompleted);
            f.manager.bumpInboxRevision();
            QVERIFY(f.waitForRevisionReload(reloaded));
            QCOMPARE(changes.total(), 0);
        }
        // New unread on a contact that keeps its place (not the open one, which is read): that row changes alone.
        {
            Changes changes(model);
            QSignalSpy reloaded(&f.inbox, &InboxController::reloadCompleted);
            f.database.engineExec(u"UPDATE unified_conversation SET unread=3 WHERE id='%1';"_s.arg(bob));
            f.manager.bumpInboxRevision();
            QVERIFY(f.waitForRevisionReload(reloaded));
            QCOMPARE(keys(model), before);
            QCOMPARE(changes.changed.size(), 1);
            QCOMPARE(changes.total(), 1);
            const QModelIndex from = changes.changed.constFirst().at(0).value<QModelIndex>();
            QCOMPARE(from.row(), model.rowOfContact(u"ct:WHATSAPP:222"_s));
        }
        // A contact that arrives is inserted at its place.
        {
            Changes changes(model);
            QSignalSpy reloaded(&f.inbox, &InboxController::reloadCompleted);
            f.addConversation(wa, u"a"_s, u"333"_s, u"Cid"_s, msAt(15, 10));
            f.manager.bumpInboxRevision();
            QVERIFY(f.waitForRevisionReload(reloaded));
            QCOMPARE(changes.inserted.size(), 1);
            QCOMPARE(changes.inserted.constFirst().at(1).toInt(), 1);
            QCOMPARE(changes.inserted.constFirst().at(2).toInt(), 1);
            QCOMPARE(changes.total(), 1);
            QCOMPARE(model.rowOfContact(u"ct:WHATSAPP:333"_s), 1);
        }
        // News for yesterday's only contact moves it up into today: its row moves and changes, yesterday's header
        // goes; no other row is touched.
        {
            Changes changes(model);
            QSignalSpy reloaded(&f.inbox, &InboxController::reloadCompleted);
            f.database.engineExec(
                u"UPDATE unified_conversation SET last_ts=%1 WHERE id='%2';"_s.arg(msAt(15, 11)).arg(dee));
            f.manager.bumpInboxRevision();
            QVERIFY(f.waitForRevisionReload(reloaded));
            QCOMPARE(keys(model),
                     QStringList({ u"h:Today"_s, u"c:ct:WHATSAPP:444"_s, u"c:ct:WHATSAPP:333"_s, u"c:ct:WHATSAPP:111"_s,
                                   u"c:ct:WHATSAPP:222"_s }));
            QCOMPARE(changes.removed.size(), 1);
            QCOMPARE(changes.moved.size(), 1);
            QCOMPARE(changes.changed.size(), 1);
            QCOMPARE(changes.changed.constFirst().at(0).value<QModelIndex>().row(), 1);
            QCOMPARE(changes.total(), 3);
            QCOMPARE(model.movedKeys(), QSet<QString>({ u"c:ct:WHATSAPP:444"_s }));
        }
        // The filters that act on the loaded rows rebuild the rows at once, under the tester's eye.
        f.inbox.setChannelFilter(u"EMAIL"_s);
        QCOMPARE(model.rowCount(), 0);
        f.inbox.setChannelFilter(std::nullopt);
        QCOMPARE(model.rowCount(), 5);
    }

    void accountTagsAppearWithTwoWhatsAppAccounts()
    {
        InboxFixture f;
        const Account first = f.addAccount(u"Main"_s);
        f.addConversation(wa, first.slug, u"111"_s, u"Ann"_s, msAt(15, 9));
        ContactListModel model(&f.inbox);
        f.reloadNow();
        const int row = model.rowOfContact(u"ct:WHATSAPP:111"_s);
        QCOMPARE(model.index(row).data(ContactRowDelegate::AccountTagRole).toString(), QString());

        f.addAccount(u"Second"_s);
        model.refresh();
        QCOMPARE(model.index(row).data(ContactRowDelegate::AccountTagRole).toString(), first.slug.toUpper());
    }
};

PAVONET_TEST_CLASS(TestContactListModel)
} // namespace TestContactListModelFile
#include "TestContactListModel.moc"
