#include "engines/ContactsBridge.h"

#include "TestRegistry.h"
#include "platform/ContactsBackend.h"
#include "platform/VdirContactsBackend.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void writeCard(const QString& path, const QByteArray& properties)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\n" + properties + "END:VCARD\r\n");
}

// Answers with whatever the test put in place, like an address book whose access the user can withdraw.
class ScriptedBackend final : public ContactsBackend
{
public:
    explicit ScriptedBackend(std::shared_ptr<Fetch> answer)
        : m_answer(std::move(answer))
    {
    }
    Fetch fetch() const override { return *m_answer; }

private:
    std::shared_ptr<Fetch> m_answer;
};
} // namespace

class TestContactsBridge : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_books;
    std::unique_ptr<ContactsBridge> m_bridge;

private slots:
    void initTestCase()
    {
        QVERIFY(m_books.isValid());
        const QDir root(m_books.path());
        QVERIFY(root.mkpath(QStringLiteral("family")));
        QVERIFY(root.mkpath(QStringLiteral("work")));
        writeCard(root.filePath(QStringLiteral("family/ada.vcf")),
                  "FN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\nTEL;TYPE=CELL:+44 20 7946 0958\r\n"
                  "PHOTO;ENCODING=b;TYPE=JPEG:AQID\r\n");
        writeCard(root.filePath(QStringLiteral("family/short.vcf")), "N:Key;Short;;;\r\nTEL:555-1234\r\n");
        writeCard(root.filePath(QStringLiteral("family/longer.vcf")), "N:Key;Longer;;;\r\nTEL:1 555 1234\r\n");
        writeCard(root.filePath(QStringLiteral("family/six.vcf")), "N:Digits;Six;;;\r\nTEL:123456\r\n");
        writeCard(root.filePath(QStringLiteral("work/acme.vcf")), "ORG:Acme Corp;Sales\r\nTEL:+1 (212) 555-0100\r\n");
        writeCard(root.filePath(QStringLiteral("work/nameless.vcf")), "TEL:+1 212 555 0199\r\n");
        writeCard(root.filePath(QStringLiteral("work/x-first.vcf")), "N:Shared;First;;;\r\nTEL:+49 30 7654321\r\n");
        writeCard(root.filePath(QStringLiteral("work/y-second.vcf")),
                  "N:Shared;Second;;;\r\nTEL;TYPE=HOME:+49 (30) 765-4321\r\n");

        m_bridge = std::make_unique<ContactsBridge>(std::make_unique<VdirContactsBackend>(m_books.path()));
        QSignalSpy ready(m_bridge.get(), &ContactsBridge::readyChanged);
        int completions = 0;
        m_bridge->load([&completions] { ++completions; });
        QVERIFY(!m_bridge->isReady());
        QTRY_VERIFY(m_bridge->isReady());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(completions, 1);
    }

    void cleanupTestCase() { m_bridge.reset(); }

    void matchesByDigitsThenByLastNine_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        QTest::newRow("same digits without punctuation") << "442079460958" << true << "Ada Lovelace";
        QTest::newRow("national form with a leading zero") << "020 7946 0958" << true << "Ada Lovelace";
        QTest::newRow("eleven digits ending in a seven-digit key") << "+7 999 555 1234" << true << "Short Key";
        QTest::newRow("several keys qualify: the longest wins") << "00 1 555 1234" << true << "Longer Key";
        QTest::newRow("six digits are never looked up") << "123456" << false << "";
        QTest::newRow("organisation when no person is named") << "12125550100" << true << "Acme Corp";
        QTest::newRow("no name at all") << "(212) 555-0199" << true << "";
        QTest::newRow("shared number: the later card wins") << "+49307654321" << true << "Second Shared";
        QTest::newRow("unknown number") << "+1 999 888 7777" << false << "";
        QTest::newRow("letters only") << "call me" << false << "";
    }

    void matchesByDigitsThenByLastNine()
    {
        QFETCH(QString, phone);
        QFETCH(bool, found);
        QFETCH(QString, name);

        const std::optional<ContactsBridge::Entry> entry = m_bridge->match(phone);

        QCOMPARE(entry.has_value(), found);
        if (found)
            QCOMPARE(entry->name, name);
    }

    void keepsThePhotoAndSkipsShortNumbers()
    {
        QCOMPARE(m_bridge->match(QStringLiteral("+44 20 7946 0958"))->image, QByteArray("\x01\x02\x03"));
        QVERIFY(m_bridge->match(QStringLiteral("5551234"))->image.isEmpty());
        // Ada, two short keys, Acme, the nameless card and one shared number; six digits are not indexed.
        QCOMPARE(m_bridge->size(), qsizetype(6));
    }

    void normalizeKeepsUnicodeNumbersOnly()
    {
        QCOMPARE(ContactsBridge::normalize(QStringLiteral("+1 (212) 555-01\u00A000 ext.")),
                 QStringLiteral("12125550100"));
        QCOMPARE(ContactsBridge::normalize(QStringLiteral("\u0664\u0662-\U0001D7D9")),
                 QStringLiteral("\u0664\u0662\U0001D7D9"));
    }

    void deniedAccessKeepsTheIndexAsItWas()
    {
        auto answer = std::make_shared<ContactsBackend::Fetch>();
        answer->accessGranted = false;
        ContactsBridge bridge(std::make_unique<ScriptedBackend>(answer));
        int completions = 0;

        bridge.load([&completions] { ++completions; });
        QTRY_COMPARE(completions, 1);
        QVERIFY(!bridge.isReady());
        QVERIFY(!bridge.match(QStringLiteral("+44 20 7946 0958")));

        answer->accessGranted = true;
        answer->cards
            = { ContactCard { {}, QStringLiteral("Ada"), {}, {}, { QStringLiteral("+44 20 7946 0958") }, {}, {} } };
        bridge.load([&completions] { ++completions; });
        QTRY_COMPARE(completions, 2);
        QVERIFY(bridge.isReady());

        *answer = {};
        bridge.load([&completions] { ++completions; });
        QTRY_COMPARE(completions, 3);
        QVERIFY(bridge.isReady());
        QCOMPARE(bridge.match(QStringLiteral("442079460958"))->name, QStringLiteral("Ada"));
    }
};

PAVONET_TEST_CLASS(TestContactsBridge)
#include "TestContactsBridge.moc"
