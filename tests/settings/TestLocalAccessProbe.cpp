#include "settings/LocalAccessProbe.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
using App = LocalAccessProbe::App;

void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

class TestLocalAccessProbe final : public QObject
{
    Q_OBJECT

private slots:
    void appsWithoutABridgeSayWhyAndNeverConnect_data()
    {
        QTest::addColumn<App>("app");
        QTest::newRow("Mail") << App::Mail;
        QTest::newRow("Reminders") << App::Reminders;
        QTest::newRow("Notes") << App::Notes;
        QTest::newRow("Messages") << App::Messages;
    }

    void appsWithoutABridgeSayWhyAndNeverConnect()
    {
        QFETCH(App, app);
        QTemporaryDir folder;
        const LocalAccessProbe::Outcome outcome = LocalAccessProbe::probe(app, folder.path());
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.detail.startsWith(u"Not available on Linux — "_s));
        // The row says so before any press, and a press changes nothing else.
        QCOMPARE(LocalAccessProbe::sub(app), outcome.detail);
        QCOMPARE(LocalAccessProbe::probe(app, folder.path()), outcome);
    }

    void contactsReportTheVCardFolder()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(u"contacts"_s);

        const LocalAccessProbe::Outcome missing = LocalAccessProbe::probe(App::Contacts, folder);
        QVERIFY(!missing.ok);
        QCOMPARE(missing.detail, u"No address book at "_s + folder + u" — Pavonet reads vCard files there"_s);

        // Cards in the folder and one address book down count; deeper ones and other files do not.
        QVERIFY(QDir().mkpath(folder + u"/work/deeper"_s));
        touch(folder + u"/a.vcf"_s);
        touch(folder + u"/work/b.vcf"_s);
        touch(folder + u"/work/deeper/c.vcf"_s);
        touch(folder + u"/work/notes.txt"_s);
        const LocalAccessProbe::Outcome found = LocalAccessProbe::probe(App::Contacts, folder);
        QVERIFY(found.ok);
        QVERIFY2(found.detail.startsWith(u"Connected · 2 vCards in "_s), qPrintable(found.detail));
        QCOMPARE(found.detail.size() - u"Connected · "_s.size() <= LocalAccessProbe::detailOutputChars, true);

        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
        const LocalAccessProbe::Outcome locked = LocalAccessProbe::probe(App::Contacts, folder);
        QVERIFY(
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        if (QFileInfo(folder).isReadable() && locked.ok)
            QSKIP("running as a user that reads every folder");
        QVERIFY(!locked.ok);
        QCOMPARE(locked.detail, u"Cannot read "_s + folder + u" — check its permissions"_s);
    }

    void aLongFolderIsCutAfterSixtyCharacters()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QString(70, u'x'));
        QVERIFY(QDir().mkpath(folder));
        const LocalAccessProbe::Outcome found = LocalAccessProbe::probe(App::Contacts, folder);
        QVERIFY(found.ok);
        QCOMPARE(found.detail.size(), u"Connected · "_s.size() + LocalAccessProbe::detailOutputChars);
    }
};

PAVONET_TEST_CLASS(TestLocalAccessProbe)
#include "TestLocalAccessProbe.moc"
