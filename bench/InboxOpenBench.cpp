// Opening a conversation as a user does: a click on a row of the real inbox screen (list, thread pane, inspector),
// shown offscreen over a copy of the 200,000-message database, timed from the click to the paint of the newest
// message's bubble. The baseline is a bare read of the same rows on a connection of its own.

#include "BenchHome.h"
#include "BenchPaint.h"
#include "BenchProfile.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"
#include "InboxBenchData.h"

#include "AI/JexAI.h"
#include "AI/JexDraftService.h"
#include "AI/TranslationService.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "engines/AccountStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "inbox/ContactListModel.h"
#include "inbox/ContactListPane.h"
#include "inbox/InboxController.h"
#include "inbox/InboxView.h"
#include "inbox/thread/MediaImageCache.h"
#include "inbox/thread/MessageList.h"
#include "inbox/thread/ThreadPaneController.h"
#include "ui/AvatarCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
using namespace Qt::StringLiterals;

// The rows clicked in turn: the top of the list, what a user reaches without scrolling.
constexpr int rotation = 10;
// After each opening the screen is left alone this long: the inspector, mark-read and the list's reload finish.
constexpr int settleMs = 600;

using Paint = BenchPaintApplication;

// The inbox screen as the application shows it, over its own copy of the database.
struct Screen
{
    explicit Screen(const QString& path)
        : database(path)
        , manager(database, keychain, Scheduler::system(), &store)
        , dispatcher(database, manager)
    {
        store.add(u"Bench"_s, Channel::WhatsApp);
        view.reset(
            InboxView::create(database, manager, dispatcher, store, { ai, drafts, translation, &avatars, &images }));
        view->resize(1320, 820);
        QEventLoop shown;
        QObject::connect(view->controller(), &InboxController::reloadCompleted, &shown, &QEventLoop::quit);
        view->show();
        shown.exec();
        Paint::idle(settleMs);
        list = view->findChild<MessageList*>();
    }

    // The contact ids of the first rows of the list, top to bottom.
    QStringList topContacts(int count) const
    {
        QStringList ids;
        for (const ContactRow& row : view->controller()->shownOrder().mid(0, count))
            ids << row.id;
        return ids;
    }

    // Clicks the list row of the contact.
    void click(const QString& contactId)
    {
        QListView* rows = view->listPane()->listView();
        const QAbstractItemModel* model = rows->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(ContactListModel::ContactIdRole).toString() == contactId) {
                rows->scrollTo(index);
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(index).center());
                return;
            }
        }
        qFatal("InboxOpenBench: %s is not in the list", qPrintable(contactId));
    }

    BenchSecrets secrets;
    Keychain keychain { secrets };
    QTemporaryDir accountsDir;
    AccountStore store { accountsDir.filePath(u"accounts.json"_s) };
    LocalDB database;
    const JexAI ai;
    JexDraftService drafts { ai };
    TranslationService translation;
    AvatarCache avatars;
    MediaImageCache images;
    EngineManager manager;
    DraftDispatcher dispatcher;
    std::unique_ptr<InboxView> view;
    MessageList* list = nullptr;
};

std::unique_ptr<Screen> s_screen;
QString s_path;
// The newest message of each contact in the rotation: the bubble whose paint ends the clock.
QHash<QString, QString> s_newest;
// The contacts clicked in turn, top to bottom.
QStringList s_order;
// The p95 of each benchmark, by name, for the ratio of the two.
std::map<std::string, double> s_p95;

// A click on a row, up to the newest message of that conversation painted.
void openConversation(benchmark::State& state)
{
    const QStringList order = s_order;
    // The top row is open already: the inbox opened it on its own.
    qsizetype next = 1;
    const QList<double> samples = Paint::samplePaints(
        state, "the newest message was not painted within 10 s",
        [&] {
            const QString contact = order.at(next++ % order.size());
            const QString newest = s_newest.value(contact);
            MessageList* list = s_screen->list;
            ThreadPaneController* thread = s_screen->view->controller()->thread();
            return Paint::instance()->timeToPaint(
                [list, thread, contact, newest](QObject* painted) {
                    return thread->hasContact() && thread->contact().id == contact
                        && painted == list->rowWidget(newest);
                },
                [&] { s_screen->click(contact); });
        },
        [] { Paint::idle(settleMs); });
    s_p95["open conversation"] = Paint::report(state, "open conversation", samples);
}
BENCHMARK(openConversation)->UseManualTime()->Iterations(BenchSmoke::iterations(40))->Unit(benchmark::kMillisecond);

// Baseline: the same conversations' rows read bare, each on a connection of its own as the thread's worker does.
void bareThreadRead(benchmark::State& state)
{
    const QStringList order = s_order;
    qsizetype next = 0;
    s_p95["bare thread read"] = Paint::timed(state, "bare thread read", [&] {
        LocalDB reader(s_path, LocalDB::Schema::Skip);
        benchmark::DoNotOptimize(MessageQueries(reader).fetchUnifiedThread(
            order.at(next++ % order.size()), ThreadPaneController::threadLimit, ThreadPaneController::threadBodyLimit));
    });
}
BENCHMARK(bareThreadRead)->UseManualTime()->Iterations(BenchSmoke::iterations(40))->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    BenchPaintApplication app(argc, argv);

    const QString folder = BenchHome::dataFolder();
    const QString generated = folder + u"/inbox-200k.db"_s;
    if (!InboxBenchData::medium().ensure(generated)) {
        qCritical("InboxOpenBench: cannot generate %s", qPrintable(generated));
        return 1;
    }
    // Opening marks read: the runs work on a copy.
    s_path = home.filePath(u"qorvlocal.db"_s);
    if (!QFile::copy(generated, s_path)) {
        qCritical("InboxOpenBench: cannot copy %s", qPrintable(generated));
        return 1;
    }
    s_screen = std::make_unique<Screen>(s_path);
    {
        LocalDB reader(s_path, LocalDB::Schema::Skip);
        for (const QString& contact : s_screen->topContacts(rotation)) {
            const QList<UnifiedMsgRow> rows = MessageQueries(reader).fetchUnifiedThread(
                contact, ThreadPaneController::threadLimit, ThreadPaneController::threadBodyLimit);
            if (!rows.isEmpty()) {
                s_newest.insert(contact, rows.constLast().id);
                s_order << contact;
            }
        }
    }
    if (s_newest.size() < 2) {
        qCritical("InboxOpenBench: the list shows fewer than two conversations");
        return 1;
    }
    const int code = BenchRatio::runAndPrint(
        argc, argv, { { "openConversation/iterations:40/manual_time", "bareThreadRead/iterations:40/manual_time" } });
    if (s_p95["bare thread read"] > 0)
        std::printf("ratio open conversation p95 / bare thread read p95 = %.2f (target: open under 100 ms)\n",
                    s_p95["open conversation"] / s_p95["bare thread read"]);
    s_screen.reset();
    return code;
}
