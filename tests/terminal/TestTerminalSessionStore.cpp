#include "terminal/TerminalSessionStore.h"

#include "TestRegistry.h"
#include "doubles/Processes.h"
#include "doubles/ScopedEnvironment.h"
#include "terminal/JexTermFactory.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

std::unique_ptr<JexTerminalSession> sessionTitled(const QString& title)
{
    return std::make_unique<JexTerminalSession>(title, std::nullopt, u"local"_s, QString(), std::nullopt);
}

QStringList titles(const QList<JexTerminalSession*>& sessions)
{
    QStringList list;
    for (const JexTerminalSession* session : sessions)
        list << session->title();
    return list;
}
} // namespace

class TestTerminalSessionStore final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        m_environment.set(JexTermFactory::shellVariable, "/bin/bash");
    }

    // Nothing here starts a shell: the lists, selections and closing are the store's own.
    void eachOwnerKeepsItsOwnSessionsAndSelections()
    {
        TerminalSessionStore store;
        QSignalSpy changed(&store, &TerminalSessionStore::sessionsChanged);
        store.add(u"a"_s, sessionTitled(u"a-1"_s), TerminalSessionStore::Place::Last);
        JexTerminalSession* a2 = store.add(u"a"_s, sessionTitled(u"a-2"_s), TerminalSessionStore::Place::Last);
        store.add(u"a"_s, sessionTitled(u"a-0"_s), TerminalSessionStore::Place::First);
        JexTerminalSession* b1 = store.add(u"b"_s, sessionTitled(u"b-1"_s), TerminalSessionStore::Place::First);
        QCOMPARE(titles(store.sessions(u"a"_s)), (QStringList { u"a-0"_s, u"a-1"_s, u"a-2"_s }));
        QCOMPARE(titles(store.sessions(u"b"_s)), QStringList { u"b-1"_s });
        QVERIFY(store.sessions(u"c"_s).isEmpty());
        QCOMPARE(changed.size(), 4);
        QCOMPARE(changed.last().first().toString(), u"b"_s);

        store.setSelectedSession(u"a"_s, std::nullopt, a2->id());
        store.setSelectedSession(u"a"_s, u"p1"_s, a2->id());
        store.setSelectedSession(u"b"_s, u"p1"_s, b1->id());
        QCOMPARE(store.selectedSession(u"a"_s), a2->id());
        QCOMPARE(store.selectedSession(u"b"_s, u"p1"_s), b1->id());
        QVERIFY(!store.selectedSession(u"b"_s));
        QVERIFY(!store.selectedSession(u"a"_s, u"p2"_s));

        // One owner cannot close another's session; closing forgets every selection of it.
        QVERIFY(!store.close(u"a"_s, b1->id()));
        QCOMPARE(store.sessions(u"b"_s).size(), 1);
        QVERIFY(store.close(u"a"_s, a2->id()));
        QCOMPARE(titles(store.sessions(u"a"_s)), (QStringList { u"a-0"_s, u"a-1"_s }));
        QCOMPARE(changed.last().first().toString(), u"a"_s);
        QVERIFY(!store.selectedSession(u"a"_s));
        QVERIFY(!store.selectedSession(u"a"_s, u"p1"_s));
        QCOMPARE(store.selectedSession(u"b"_s, u"p1"_s), b1->id());
    }

    void shellsRunUntilClosedOrTheStoreGoes()
    {
        auto store = std::make_unique<TerminalSessionStore>();
        JexTerminalSession* closed = store->add(u"a"_s, sessionTitled(u"x"_s), TerminalSessionStore::Place::Last);
        JexTerminalSession* kept = store->add(u"a"_s, sessionTitled(u"y"_s), TerminalSessionStore::Place::Last);
        const qint64 closedPid = closed->view()->pid();
        const qint64 keptPid = kept->view()->pid();
        LocalProcessTerminal* plain = store->terminal(u"panel"_s);
        QCOMPARE(store->terminal(u"panel"_s), plain);
        QVERIFY(plain->isRunning());
        const qint64 plainPid = plain->pid();

        store->close(u"a"_s, closed->id());
        QTRY_VERIFY_WITH_TIMEOUT(processGone(closedPid), 15000);
        QVERIFY(!processGone(keptPid));
        QVERIFY(!processGone(plainPid));
        store.reset();
        QTRY_VERIFY_WITH_TIMEOUT(processGone(keptPid) && processGone(plainPid), 15000);
    }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestTerminalSessionStore)
#include "TestTerminalSessionStore.moc"
