#include "TestRegistry.h"

#include "base/AppNotifications.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"
#include "ui/ClampedText.h"
#include "ui/GlassFrame.h"
#include "work/lens/WorkLensController.h"
#include "work/lens/WorkLensSurface.h"

#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace TestWorkLensSurfaceFile {
namespace {
using namespace Qt::StringLiterals;

// The group cards shown, top to bottom, by key.
QStringList shownGroups(const WorkLensSurface& surface)
{
    QList<GlassFrame*> cards;
    for (GlassFrame* card : surface.findChildren<GlassFrame*>()) {
        if (card->objectName().startsWith(u"group:"_s) && !card->isHidden())
            cards << card;
    }
    std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    QStringList keys;
    for (GlassFrame* card : cards)
        keys << card->objectName().mid(6);
    return keys;
}
// Shows the surface at a window's size once its first read is in.
WorkLensController* showLoaded(WorkLensSurface& surface)
{
    surface.resize(1200, 800);
    surface.show();
    WorkLensController* controller = surface.controller();
    [controller] { QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestWait::timeoutMs); }();
    return controller;
}
} // namespace

class TestWorkLensSurface final : public QObject
{
    Q_OBJECT

private slots:
    // More work than one turn makes comes in screenfuls; a filter typed while they are still being made starts over
    // with its own groups, each once and in order.
    void workGroupsAreAllMadeOnceAndInOrder()
    {
        TempDatabase t;
        ManualScheduler scheduler;
        for (int c = 0; c < 40; ++c) {
            const QString context = u"ctx:cx:%1"_s.arg(c, 2, 10, QLatin1Char('0'));
            t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) VALUES('%1', "
                         "'cx', 'client', '%1', 'Client %2', 'active', '2024-01-01T00:00:00Z');"_s.arg(context)
                             .arg(c, 2, 10, QLatin1Char('0')));
            for (int i = 0; i < 2; ++i)
                t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, source, "
                             "updated_at) VALUES('item:%1:%2', '%1', 'cx', 'task', '%3', 'open', 'normal', 'bot', "
                             "'2024-01-01T00:00:00Z');"_s.arg(context)
                                 .arg(i)
                                 .arg(c % 2 ? u"Renewal"_s : u"Onboarding"_s));
        }
        WorkLensSurface surface(new WorkLensController(WorkLens::Cx, t.db(), t.path(), nullptr, nullptr, scheduler));
        WorkLensController* controller = showLoaded(surface);
        QCOMPARE(controller->groupedWorkKeys().size(), 40);
        QTRY_COMPARE(shownGroups(surface), controller->groupedWorkKeys());

        controller->setSearch(u"onboarding"_s);
        QTRY_COMPARE(controller->groupedWorkKeys().size(), 20);
        QTRY_COMPARE(shownGroups(surface), controller->groupedWorkKeys());

        QSignalSpy changed(controller, &WorkLensController::changed);
        controller->setSearch(QString());
        while (controller->groupedWorkKeys().size() != 40)
            QVERIFY(changed.wait(TestWait::timeoutMs));
        // Only the first screenful is made at once; the filter changes again before the rest come.
        QVERIFY(shownGroups(surface).size() < 40);
        controller->setSearch(u"renewal"_s);
        QTRY_COMPARE(controller->groupedWorkKeys().size(), 20);
        QTRY_COMPARE(shownGroups(surface), controller->groupedWorkKeys());
    }

    // A group or a list of conversations longer than a screenful shows its first rows at once, and grows by the
    // screenful until it holds every row once, in order.
    void longListsGrowUntilTheyHoldEveryRow()
    {
        TempDatabase t;
        ManualScheduler scheduler;
        t.engineExec(
            u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) VALUES('ctx:cx:big', "
            "'cx', 'client', 'big', 'Big Client', 'active', '2024-01-01T00:00:00Z');"_s);
        for (int i = 0; i < 90; ++i) {
            t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, source, "
                         "updated_at) VALUES('item:%1', 'ctx:cx:big', 'cx', 'task', 'Task %1', 'open', 'normal', "
                         "'bot', '2024-01-01T00:%1:00Z');"_s.arg(i, 2, 10, QLatin1Char('0')));
            t.engineExec(u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, title, external_id, "
                         "unread, last_ts, muted) VALUES('conv:%1', 'local', 'WHATSAPP', 'a', 'Client %1', 'x%1', 0, "
                         "%2, 0);"_s.arg(i, 2, 10, QLatin1Char('0'))
                             .arg(1000 - i));
        }
        WorkLensSurface surface(new WorkLensController(WorkLens::Cx, t.db(), t.path(), nullptr, nullptr, scheduler));
        WorkLensController* controller = showLoaded(surface);
        QStringList items;
        for (const WorkItemRecord& item : controller->workItems())
            items << item.id;
        QStringList conversations;
        for (const InboxGlanceRow& row : controller->conversations())
            conversations << row.id;
        QCOMPARE(items.size(), 90);
        QCOMPARE(conversations.size(), 90);
        // The rows a list holds, in the order of its layout.
        const auto shownRows = [&surface](const QString& first, const QString& prefix) {
            QStringList ids;
            const QWidget* row = surface.findChild<QWidget*>(first);
            const QLayout* rows = row ? row->parentWidget()->layout() : nullptr;
            for (int i = 0; rows && i < rows->count(); ++i) {
                if (const QWidget* shown = rows->itemAt(i)->widget(); shown && shown->objectName().startsWith(prefix))
                    ids << shown->objectName();
            }
            return ids;
        };
        for (const auto& [expected, prefix] : { std::pair { items, u"item:"_s }, { conversations, u"conv:"_s } }) {
            const QStringList first = shownRows(expected.constFirst(), prefix);
            QVERIFY2(!first.isEmpty() && first.size() < 90, qPrintable(prefix));
            QCOMPARE(first, expected.mid(0, first.size()));
        }
        QTRY_COMPARE(shownRows(items.constFirst(), u"item:"_s), items);
        QTRY_COMPARE(shownRows(conversations.constFirst(), u"conv:"_s), conversations);
        QCOMPARE(shownGroups(surface), QStringList { u"ctx:cx:big"_s });
        QCOMPARE(surface.groupHeadings(), QStringList { u"BIG CLIENT"_s });
    }

    // Ninety conversations are one Tab stop before "Open Work Console", as the inbox's list is: Tab from the filter
    // reaches the top one, and the arrows typed one at a time the others, those made in later screenfuls and those
    // below the list's visible part included, each brought into view.
    void conversationsAreOneTabStopWithTheArrowsInside()
    {
        TempDatabase t;
        ManualScheduler scheduler;
        for (int i = 0; i < 90; ++i)
            t.engineExec(u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, title, external_id, "
                         "unread, last_ts, muted) VALUES('conv:%1', 'local', 'WHATSAPP', 'a', 'Client %1', 'x%1', 0, "
                         "%2, 0);"_s.arg(i, 2, 10, QLatin1Char('0'))
                             .arg(1000 - i));
        WorkLensSurface surface(new WorkLensController(WorkLens::Cx, t.db(), t.path(), nullptr, nullptr, scheduler));
        showLoaded(surface);
        QVERIFY(QTest::qWaitForWindowActive(&surface, TestWait::timeoutMs));
        QTRY_VERIFY(surface.findChild<QWidget*>(u"conv:89"_s));
        const auto type = [&surface](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(surface.windowHandle(), key, modifiers);
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        };
        const auto inView = [](const QWidget* row) {
            const QWidget* viewport = row->parentWidget()->parentWidget();
            return viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size()));
        };

        surface.searchField()->setFocus(Qt::TabFocusReason);
        QCOMPARE(type(Qt::Key_Tab), u"conv:00"_s);
        QCOMPARE(type(Qt::Key_Tab), u"openWorkConsole"_s);
        QCOMPARE(type(Qt::Key_Tab, Qt::ShiftModifier), u"conv:00"_s);
        for (int i = 1; i <= 12; ++i)
            QCOMPARE(type(Qt::Key_Down), u"conv:%1"_s.arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(inView(surface.findChild<QWidget*>(u"conv:12"_s)));
        QCOMPARE(type(Qt::Key_End), u"conv:89"_s);
        QVERIFY(inView(surface.findChild<QWidget*>(u"conv:89"_s)));
        QCOMPARE(type(Qt::Key_Tab), u"openWorkConsole"_s);
        QCOMPARE(type(Qt::Key_Tab, Qt::ShiftModifier), u"conv:89"_s);
        QCOMPARE(type(Qt::Key_Tab, Qt::ShiftModifier), surface.searchField()->objectName());
        QCOMPARE(QApplication::focusWidget(), surface.searchField());
    }

    // Titles come from any writer of the shared tables: an override reorders no row ("evil-prod" shown as
    // "dorp-live"). A conversation without a contact opens the inbox; its click did nothing.
    void rowsShowPlainTitlesAndAConversationWithoutAContactOpensTheInbox()
    {
        TempDatabase t;
        ManualScheduler scheduler;
        t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) VALUES"
                     "('item:1', 'ctx:\u202Eorphan', 'cx', 'task', '\u202Eevil-prod\u202C', 'open', 'normal', "
                     "'2024-01-01T00:00:00Z');"
                     "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, title, external_id, "
                     "unread, last_ts, muted) VALUES('conv:1', 'local', 'WHATSAPP', 'a', '\u202Eevil-prod\u202C', "
                     "'x1', 0, 1000, 0);"_s);
        WorkLensSurface surface(new WorkLensController(WorkLens::Cx, t.db(), t.path(), nullptr, nullptr, scheduler));
        showLoaded(surface);
        QTRY_VERIFY(surface.findChild<QWidget*>(u"item:1"_s) && surface.findChild<QWidget*>(u"conv:1"_s));
        for (const QString& row : { u"item:1"_s, u"conv:1"_s }) {
            QStringList texts;
            for (const ClampedText* text : surface.findChild<QWidget*>(row)->findChildren<ClampedText*>())
                texts << text->text();
            QVERIFY2(texts.contains(u"evil-prod"_s), qPrintable(texts.join(u'|')));
        }
        QCOMPARE(surface.groupHeadings(), QStringList { u"CTX:ORPHAN"_s });

        QStringList posts;
        connect(AppNotifications::instance(), &AppNotifications::posted, &surface,
                [&](const QString& name, const QVariant& object) { posts << name + u":"_s + object.toString(); });
        QWidget* conversation = surface.findChild<QWidget*>(u"conv:1"_s);
        QTest::mouseClick(conversation, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(posts, QStringList { u"qorv.openConversation:conv:1"_s });

        // The keyboard reaches each row as a button named by its title, and Space opens it.
        for (const QString& row : { u"item:1"_s, u"conv:1"_s }) {
            QWidget* widget = surface.findChild<QWidget*>(row);
            QVERIFY(widget->focusPolicy() & Qt::TabFocus);
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
            QCOMPARE(node->role(), QAccessible::Button);
            QCOMPARE(node->text(QAccessible::Name), u"evil-prod"_s);
        }
        QTest::keyClick(conversation, Qt::Key_Space);
        QCOMPARE(posts.size(), 2);
    }

    // The lens shows its panels once its first read is in, never its empty lists before.
    void theLensShowsOnceItsFirstReadIsIn()
    {
        TempDatabase t;
        ManualScheduler scheduler;
        WorkLensSurface surface(new WorkLensController(WorkLens::Cx, t.db(), t.path(), nullptr, nullptr, scheduler));
        surface.resize(1200, 800);
        surface.show();
        auto* console = surface.findChild<QWidget*>(u"openWorkConsole"_s);
        QVERIFY(console && !console->isVisible());
        // With no control shown yet, the screen holds the focus itself, as the shell gives it.
        surface.setFocusPolicy(Qt::ClickFocus);
        surface.setFocus();
        QTRY_VERIFY(surface.controller()->loaded());
        QVERIFY(console->isVisible());
        // Once its panels show, the focus goes where a user sees it: the filter field.
        QCOMPARE(surface.focusWidget(), surface.findChild<QLineEdit*>());
    }

    // The empty lists' explanations stand centred under their centred titles, on every line.
    void emptyListsCentreTheirExplanation()
    {
        TempDatabase t;
        ManualScheduler scheduler;
        WorkLensSurface surface(new WorkLensController(WorkLens::Cx, t.db(), t.path(), nullptr, nullptr, scheduler));
        showLoaded(surface);
        QTRY_COMPARE(surface.findChildren<QWidget*>(u"emptyDetail"_s).size(), 2);
        for (QWidget* detail : surface.findChildren<QWidget*>(u"emptyDetail"_s)) {
            const QImage image = detail->grab().toImage();
            const QColor background = image.pixelColor(0, 0);
            int left = image.width();
            int right = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixelColor(x, y) != background) {
                        left = qMin(left, x);
                        right = qMax(right, x);
                    }
                }
            }
            QVERIFY(right > left);
            // The ink leaves as much room on the right as on the left.
            QVERIFY2(
                qAbs(left - (image.width() - 1 - right)) <= 2 * image.devicePixelRatio(),
                qPrintable(
                    u"%1 px left, %2 px right of %3"_s.arg(left).arg(image.width() - 1 - right).arg(image.width())));
        }
    }

    // A client named by one long word gets the width of its own column only: the figure beside it stays readable.
    void figuresShareTheColumnsEquallyWhateverTheirLabels()
    {
        TempDatabase t;
        ManualScheduler scheduler;
        QVERIFY(t.engineExec(u"INSERT INTO work_context(id, module, slug, title, updated_at) VALUES('ctx:long', 'cx', "
                             "'long', '%1', '2024-01-02T00:00:00Z'), ('ctx:short', 'cx', 'short', 'Acme', "
                             "'2024-01-01T00:00:00Z');"_s.arg(QString(200, u'C'))));
        WorkLensSurface surface(new WorkLensController(WorkLens::Cx, t.db(), t.path(), nullptr, nullptr, scheduler));
        showLoaded(surface);
        QTRY_COMPARE(surface.findChildren<QWidget*>(u"metric"_s).size(), 4);
        QCoreApplication::sendPostedEvents();
        for (QWidget* tile : surface.findChildren<QWidget*>(u"metric"_s)) {
            QWidget* column = tile->parentWidget();
            QVERIFY2(qAbs(tile->width() - (column->width() - 28 - 8) / 2) <= 1,
                     qPrintable(u"%1 of %2"_s.arg(tile->width()).arg(column->width())));
        }
    }
};
} // namespace TestWorkLensSurfaceFile

using TestWorkLensSurfaceFile::TestWorkLensSurface;
PAVONET_TEST_CLASS(TestWorkLensSurface)
#include "TestWorkLensSurface.moc"
