#include "platform/VdirContactsBackend.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray namedCard(const QByteArray& name)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nEND:VCARD\r\n";
}

QStringList names(const QList<ContactCard>& cards)
{
    QStringList result;
    for (const ContactCard& card : cards)
        result << card.formattedName;
    return result;
}
} // namespace

class TestVdirContactsBackend : public QObject
{
    Q_OBJECT

private slots:
    void readsTheFolderThenEachAddressBookInNameOrder()
    {
        QTemporaryDir root;
        const QDir folder(root.path());
        QVERIFY(folder.mkpath(QStringLiteral("work")));
        QVERIFY(folder.mkpath(QStringLiteral("family")));
        writeFile(folder.filePath(QStringLiteral("loose.vcf")), namedCard("Loose"));
        writeFile(folder.filePath(QStringLiteral("work/b.vcf")), namedCard("Work B"));
        writeFile(folder.filePath(QStringLiteral("work/a.VCF")), namedCard("Work A") + namedCard("Work A2"));
        writeFile(folder.filePath(QStringLiteral("family/z.vcf")), namedCard("Family Z"));
        // Half-written files of a sync tool and other files are not cards.
        writeFile(folder.filePath(QStringLiteral("family/.z.vcf.tmp.vcf")), namedCard("Hidden"));
        writeFile(folder.filePath(QStringLiteral("family/notes.txt")), namedCard("Text"));
        writeFile(folder.filePath(QStringLiteral("family/broken.vcf")), "\xff\xfe not a card");

        const ContactsBackend::Fetch fetch = VdirContactsBackend(root.path()).fetch();

        QVERIFY(fetch.accessGranted);
        QCOMPARE(names(fetch.cards), (QStringList { "Loose", "Family Z", "Work A", "Work A2", "Work B" }));
    }

    void missingFolderIsAnEmptyAddressBook()
    {
        QTemporaryDir root;
        const ContactsBackend::Fetch fetch = VdirContactsBackend(root.filePath(QStringLiteral("none"))).fetch();
        QVERIFY(fetch.accessGranted);
        QVERIFY(fetch.cards.isEmpty());
    }

    void folderThatCannotBeListedIsDenied()
    {
        QTemporaryDir root;
        writeFile(root.filePath(QStringLiteral("contacts")), namedCard("File"));
        QVERIFY(!VdirContactsBackend(root.filePath(QStringLiteral("contacts"))).fetch().accessGranted);

        if (::geteuid() == 0)
            QSKIP("root reads folders whatever their permissions");
        const QString locked = root.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        QVERIFY(!VdirContactsBackend(locked).fetch().accessGranted);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void defaultFolderFollowsTheEnvironment()
    {
        qunsetenv("PAVONET_CONTACTS_DIR");
        QCOMPARE(VdirContactsBackend::defaultFolder(), qEnvironmentVariable("XDG_DATA_HOME") + "/contacts");
        qputenv("PAVONET_CONTACTS_DIR", "/srv/books");
        QCOMPARE(VdirContactsBackend::defaultFolder(), QStringLiteral("/srv/books"));
        qunsetenv("PAVONET_CONTACTS_DIR");
    }
};

PAVONET_TEST_CLASS(TestVdirContactsBackend)
#include "TestVdirContactsBackend.moc"
