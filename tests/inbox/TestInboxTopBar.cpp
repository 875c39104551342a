#include "inbox/InboxTopBar.h"

#include "TestRegistry.h"
#include "inbox/InboxFixture.h"
#include "inbox/InboxViewButton.h"

#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

struct Bar
{
    InboxFixture f;
    InboxTopBar bar { &f.inbox, &f.manager, &f.store };

    QStringList menuTexts()
    {
        QStringList texts;
        for (const QAction* action : bar.accountMenu()->actions())
            texts << (action->isSeparator() ? u"---"_s : action->text());
        return texts;
    }

    QAction* menuAction(const QString& text)
    {
        for (QAction* action : bar.accountMenu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};
} // namespace

class TestInboxTopBar final : public QObject
{
    Q_OBJECT

private slots:
    void controlsWriteTheirFields()
    {
        Bar b;
        QVERIFY(b.bar.filterChip(InboxFilter::all)->hasFill());
        b.bar.filterChip(InboxFilter::needsMe)->click();
        QCOMPARE(b.f.inbox.filter(), InboxFilter::needsMe);
        QVERIFY(b.bar.filterChip(InboxFilter::needsMe)->hasFill());
        QVERIFY(!b.bar.filterChip(InboxFilter::all)->hasFill());

        b.bar.viewSegment(InboxController::ViewMode::messages)->click();
        QCOMPARE(b.f.inbox.viewMode(), InboxController::ViewMode::messages);
        b.bar.scopePill(u"GTM"_s)->click();
        QCOMPARE(b.f.inbox.scope(), u"GTM"_s);
        QVERIFY(b.bar.scopePill(u"GTM"_s)->hasFill());

        // A second click on the selected channel keeps it; only the all-channels icon clears it.
        b.bar.channelIcon(u"EMAIL"_s)->click();
        b.bar.channelIcon(u"EMAIL"_s)->click();
        QCOMPARE(b.f.inbox.channelFilter(), std::optional(u"EMAIL"_s));
        QCOMPARE(b.bar.channelIcon(u"EMAIL"_s)->toolTip(), u"EMAIL"_s);
        b.bar.channelIcon(std::nullopt)->click();
        QCOMPARE(b.f.inbox.channelFilter(), std::nullopt);
        QCOMPARE(b.bar.channelIcon(std::nullopt)->toolTip(), u"All channels"_s);

        QCOMPARE(b.bar.sortButton()->text(), u"recent"_s);
        b.bar.sortButton()->click();
        QCOMPARE(b.f.inbox.sort(), InboxController::SortMode::unread);
        QCOMPARE(b.bar.sortButton()->text(), u"unread"_s);

        b.bar.newMessageButton()->click();
        QVERIFY(b.f.inbox.showCompose());
        b.bar.workConsoleButton()->click();
        QVERIFY(b.f.inbox.showWorkConsole());
    }

    void accountSwitcherNeedsTwoWhatsAppAccounts()
    {
        Bar b;
        b.f.addAccount(u"Main"_s);
        b.f.addAccount(u"Mail"_s, Channel::Email);
        QVERIFY(b.bar.accountSwitcher()->isHidden());

        const Account second = b.f.addAccount(u"Second"_s);
        QVERIFY(!b.bar.accountSwitcher()->isHidden());
        QCOMPARE(b.bar.accountSwitcherButton()->text(), u"All accounts"_s);
        QCOMPARE(b.menuTexts(), QStringList({ u"All accounts"_s, u"---"_s, u"Main"_s, u"Second"_s }));

        b.menuAction(u"Second"_s)->trigger();
        QCOMPARE(b.f.inbox.accountFilter(), std::optional(second.slug));
        QCOMPARE(b.bar.accountSwitcherButton()->text(), u"Second"_s);
        b.menuAction(u"All accounts"_s)->trigger();
        QCOMPARE(b.f.inbox.accountFilter(), std::nullopt);
    }

    void markAllReadShowsWhileAnythingIsUnread()
    {
        Bar b;
        // The inbox opens on the newest, which so counts as read; the older one keeps its unread messages.
        b.f.addConversation(u"WHATSAPP"_s, u"a"_s, u"111"_s, u"Ann"_s, msAt(15, 9), 2);
        const QString older = b.f.addConversation(u"WHATSAPP"_s, u"a"_s, u"222"_s, u"Ben"_s, msAt(14, 9), 3);
        QVERIFY(b.bar.markAllReadButton()->isHidden());
        b.f.manager.refreshUnreadBadge();
        QTRY_VERIFY(!b.bar.markAllReadButton()->isHidden());

        b.bar.markAllReadButton()->click();
        QCOMPARE(b.f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE id='%1'"_s.arg(older)),
                 std::optional(u"0"_s));
        QTRY_VERIFY(b.bar.markAllReadButton()->isHidden());
    }
};

PAVONET_TEST_CLASS(TestInboxTopBar)
#include "TestInboxTopBar.moc"
