#include "inbox/CommandPaletteModel.h"

#include "TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace TestCommandPaletteModelFile {
namespace {
using namespace Qt::StringLiterals;

ContactRow contact(const QString& id, const QString& name, const QString& snippet = QString())
{
    ContactRow row;
    row.id = id;
    row.name = name;
    row.snippet = snippet;
    row.platforms = { u"WHATSAPP"_s };
    return row;
}

QStringList identities(const QList<CommandPaletteModel::Item>& items)
{
    QStringList list;
    for (const CommandPaletteModel::Item& item : items)
        list << item.identity();
    return list;
}

QList<ContactRow> manyContacts(int count, const QString& name)
{
    QList<ContactRow> rows;
    for (int i = 0; i < count; ++i)
        rows << contact(u"ct:WHATSAPP:%1"_s.arg(i), name + QString::number(i));
    return rows;
}
} // namespace

class TestCommandPaletteModel final : public QObject
{
    Q_OBJECT

private slots:
    void itemsMatchTheQuery_data()
    {
        QTest::addColumn<QList<ContactRow>>("contacts");
        QTest::addColumn<bool>("hasSelection");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        const QList<ContactRow> people
            = { contact(u"ct:WHATSAPP:1"_s, u"Readings Club"_s), contact(u"ct:WHATSAPP:2"_s, u"Bo"_s, u"read this"_s),
                contact(u"ct:EMAIL:3"_s, u"Ren\u00E9e"_s) };
        const QStringList allActions = { "a:archiveCurrent", "a:muteCurrent", "a:toggleCRM", "a:markAllRead" };

        QTest::newRow("empty query: actions, then contacts")
            << people << true << ""
            << allActions + QStringList { "c:ct:WHATSAPP:1", "c:ct:WHATSAPP:2", "c:ct:EMAIL:3" };
        QTest::newRow("blanks only count as empty")
            << people << true << " \t\u00A0"
            << allActions + QStringList { "c:ct:WHATSAPP:1", "c:ct:WHATSAPP:2", "c:ct:EMAIL:3" };
        QTest::newRow("no selection hides archive and mute")
            << people << false << ""
            << QStringList { "a:toggleCRM", "a:markAllRead", "c:ct:WHATSAPP:1", "c:ct:WHATSAPP:2", "c:ct:EMAIL:3" };
        QTest::newRow("upper case query") << people << true << "MARK" << QStringList { "a:markAllRead" };
        QTest::newRow("two words") << people << true << "mark all" << QStringList { "a:markAllRead" };
        // Contacts come first once there is a query; the preview is not searched.
        QTest::newRow("read") << people << true << "read" << QStringList { "c:ct:WHATSAPP:1", "a:markAllRead" };
        QTest::newRow("gated titles stay hidden") << people << false << "conversation" << QStringList {};
        QTest::newRow("accents must match") << people << true << "renee" << QStringList {};
        QTest::newRow("accented query") << people << true << "REN\u00C9E" << QStringList { "c:ct:EMAIL:3" };
        QTest::newRow("nothing matches") << people << true << "zzz" << QStringList {};
    }

    void itemsMatchTheQuery()
    {
        QFETCH(QList<ContactRow>, contacts);
        QFETCH(bool, hasSelection);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(identities(CommandPaletteModel::itemsFor(contacts, hasSelection, query)), expected);
    }

    void contactsAreCappedByQuery()
    {
        const QList<ContactRow> people = manyContacts(40, u"Dan"_s);
        const QList<CommandPaletteModel::Item> empty = CommandPaletteModel::itemsFor(people, false, QString());
        QCOMPARE(empty.size(), 2 + CommandPaletteModel::contactLimitWithoutQuery);

        // The first 30 of the 40 matching contacts, then the one action whose title holds "an" ("Toggle contact
        // panel").
        const QList<CommandPaletteModel::Item> matching = CommandPaletteModel::itemsFor(people, true, u"an"_s);
        QCOMPARE(matching.size(), CommandPaletteModel::contactLimitWithQuery + 1);
        QCOMPARE(matching.constFirst().identity(), u"c:ct:WHATSAPP:0"_s);
        QCOMPARE(matching.at(CommandPaletteModel::contactLimitWithQuery - 1).identity(), u"c:ct:WHATSAPP:29"_s);
        QCOMPARE(matching.constLast().identity(), u"a:toggleCRM"_s);
    }

    void highlightMovesWithoutWrappingAndResetsOnTyping()
    {
        CommandPaletteModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setContacts(manyContacts(3, u"Kim"_s));
        model.reset();
        QCOMPARE(model.rowCount(), 5);

        model.moveUp();
        QCOMPARE(model.highlightedIndex(), 0);
        for (int i = 0; i < 10; ++i)
            model.moveDown();
        QCOMPARE(model.highlightedIndex(), 4);
        QVERIFY(model.data(model.index(4), CommandPaletteModel::HighlightedRole).toBool());
        QVERIFY(!model.data(model.index(0), CommandPaletteModel::HighlightedRole).toBool());

        model.setQuery(u"k"_s);
        QCOMPARE(model.highlightedIndex(), 0);
        model.moveDown();
        model.setQuery(u"ki"_s);
        QCOMPARE(model.highlightedIndex(), 0);

        QSignalSpy opened(&model, &CommandPaletteModel::openContactRequested);
        QSignalSpy acted(&model, &CommandPaletteModel::actionRequested);
        model.setQuery(u"zzz"_s);
        QCOMPARE(model.rowCount(), 0);
        model.moveDown();
        model.moveUp();
        model.runHighlighted();
        QCOMPARE(model.highlightedIndex(), 0);
        QVERIFY(opened.isEmpty() && acted.isEmpty());
    }

    // Contacts found in the store for a query stand in for the given ones only while that query is typed: one typed
    // since filters the given contacts until its own are found, and a new opening forgets them.
    void foundContactsServeTheirQueryAlone()
    {
        CommandPaletteModel model;
        QAbstractItemModelTester tester(&model);
        model.setContacts({ contact(u"a"_s, u"Anna"_s), contact(u"b"_s, u"Bob"_s) });
        model.setQuery(u"zo"_s);
        QVERIFY(identities(model.items()).filter(u"c:"_s).isEmpty());
        model.setFoundContacts(u" ZO "_s, { contact(u"z"_s, u"Zoe"_s) });
        QCOMPARE(identities(model.items()).filter(u"c:"_s), QStringList { u"c:z"_s });
        model.setQuery(u"b"_s);
        QCOMPARE(identities(model.items()).filter(u"c:"_s), QStringList { u"c:b"_s });
        model.setQuery(u"zo"_s);
        QCOMPARE(identities(model.items()).filter(u"c:"_s), QStringList { u"c:z"_s });
        model.reset();
        model.setQuery(u"zo"_s);
        QVERIFY(identities(model.items()).filter(u"c:"_s).isEmpty());
    }

    void runningARowAsksTheInbox()
    {
        CommandPaletteModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setContacts({ contact(u"ct:WHATSAPP:123"_s, u"Ada"_s) });
        model.setHasSelection(true);
        model.reset();
        QSignalSpy opened(&model, &CommandPaletteModel::openContactRequested);
        QSignalSpy acted(&model, &CommandPaletteModel::actionRequested);
        QSignalSpy closed(&model, &CommandPaletteModel::closeRequested);

        // A click on the third row runs it although the first is highlighted.
        model.runRow(2);
        QCOMPARE(model.highlightedIndex(), 2);
        QCOMPARE(acted.size(), 1);
        QCOMPARE(acted.constFirst().constFirst().value<PaletteAction>(), PaletteAction::toggleCRM);

        model.runRow(4);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.constFirst().constFirst().toString(), u"ct:WHATSAPP:123"_s);
        QCOMPARE(model.data(model.index(4), CommandPaletteModel::IdentityRole).toString(), u"c:ct:WHATSAPP:123"_s);
        QCOMPARE(model.data(model.index(3), CommandPaletteModel::IdentityRole).toString(), u"a:markAllRead"_s);

        // Running never closes by itself; Escape does.
        QVERIFY(closed.isEmpty());
        model.close();
        QCOMPARE(closed.size(), 1);

        // Losing the selection takes archive and mute away while the palette is open.
        model.setHasSelection(false);
        QCOMPARE(model.rowCount(), 3);
    }
};

PAVONET_TEST_CLASS(TestCommandPaletteModel)
} // namespace TestCommandPaletteModelFile
#include "TestCommandPaletteModel.moc"
