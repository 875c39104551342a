#include "TestRegistry.h"

#include "browserqa/BrowserEvidence.h"
#include "browserqa/ChromiumBrowserController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QDateTime localNoon(QDate(2026, 1, 31), QTime(12, 5, 9));

QFileDevice::Permissions othersAndGroup(const QString& path)
{
    return QFile::permissions(path)
        & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
           | QFileDevice::WriteOther | QFileDevice::ExeOther);
}
} // namespace

class TestBrowserEvidence final : public QObject
{
    Q_OBJECT

private slots:
    void captureFoldersStayInsideTheEvidenceFolder_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("folder"); // below the data folder
        QTest::newRow("plain") << "site"
                               << "BrowserQA/site/manual-20260131-120509";
        QTest::newRow("slash becomes dash") << "web/app"
                                            << "BrowserQA/web-app/manual-20260131-120509";
        QTest::newRow("blanks kept") << "my app"
                                     << "BrowserQA/my app/manual-20260131-120509";
        QTest::newRow("empty: directly in the root") << ""
                                                     << "BrowserQA/manual-20260131-120509";
        QTest::newRow("dot") << "."
                             << "BrowserQA/project/manual-20260131-120509";
        QTest::newRow("dot dot") << ".."
                                 << "BrowserQA/project/manual-20260131-120509";
        QTest::newRow("dot dot with a slash") << "../x"
                                              << "BrowserQA/..-x/manual-20260131-120509";
    }

    void captureFoldersStayInsideTheEvidenceFolder()
    {
        QFETCH(QString, slug);
        QFETCH(QString, folder);
        QTemporaryDir data;
        const Result<QString> created = BrowserEvidence::createCaptureFolder(data.path(), slug, localNoon);
        QVERIFY2(created.ok(), qPrintable(created.error()));
        QCOMPARE(*created, data.filePath(folder));
        QVERIFY(QFileInfo(*created).isDir());
        for (QString step = *created; step != data.path(); step = QFileInfo(step).path())
            QCOMPARE(othersAndGroup(step), QFileDevice::Permissions());
    }

    void capturesOfOneSecondGetFoldersOfTheirOwn()
    {
        QTemporaryDir data;
        QStringList folders;
        for (int i = 0; i < 3; ++i) {
            const Result<QString> created = BrowserEvidence::createCaptureFolder(data.path(), "site", localNoon);
            QVERIFY(created.ok());
            folders << QFileInfo(*created).fileName();
        }
        QCOMPARE(folders,
                 (QStringList { "manual-20260131-120509", "manual-20260131-120509-2", "manual-20260131-120509-3" }));

        // A folder that cannot be made says why.
        QFile blocker(data.filePath("BrowserQA/blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        const Result<QString> failed = BrowserEvidence::createCaptureFolder(data.path(), "blocked", localNoon);
        QVERIFY(!failed.ok());
        QVERIFY2(failed.error().startsWith("Creating the evidence folder failed: "), qPrintable(failed.error()));
    }

    void theRecordIsWrittenAsSpecifiedJson()
    {
        const QDateTime at(QDate(2026, 1, 31), QTime(9, 5, 0), Qt::UTC);
        const QUuid consoleId = QUuid::fromString(QStringLiteral("{0f8e2d3c-1a2b-4c5d-8e9f-a0b1c2d3e4f5}"));
        const QUuid networkId = QUuid::fromString(QStringLiteral("{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}"));
        BrowserEvidencePayload payload { at.addSecs(1),
                                         "Cart",
                                         "http://127.0.0.1/cart",
                                         "https://127.0.0.1/cart?x=1&y=2",
                                         "it's \"broken\"",
                                         "loaded",
                                         "",
                                         "/data/BrowserQA/site/manual-1/chromium-screenshot.png",
                                         { { consoleId, at, "ERROR", "boom 42", "http://127.0.0.1/cart", 12 } },
                                         { { networkId, at, "failed", "http://127.0.0.1/a.png", "net::ERR_FAILED",
                                             std::nullopt },
                                           { networkId, at, "http", "http://127.0.0.1/b", "Not Found", 404 } } };
        const QByteArray text = BrowserEvidence::encode(payload);

        // Every slash is escaped, keys are sorted, and the text is indented.
        QVERIFY(!text.contains("://"));
        const QByteArray escapedUrl = "\"url\": \"http:\\/\\/127.0.0.1\\/cart\"";
        QVERIFY(text.contains(escapedUrl));
        QVERIFY(text.indexOf("\"capturedAt\"") < text.indexOf("\"consoleEvents\""));
        QVERIFY(text.contains("\n    \"note\": "));
        const QByteArray expected
            = "{"
              "\"capturedAt\": \"2026-01-31T09:05:01Z\","
              "\"consoleEvents\": [{\"capturedAt\": \"2026-01-31T09:05:00Z\", \"id\": "
              "\"0F8E2D3C-1A2B-4C5D-8E9F-A0B1C2D3E4F5\","
              "\"level\": \"ERROR\", \"line\": 12, \"text\": \"boom 42\", \"url\": \"http://127.0.0.1/cart\"}],"
              "\"lastError\": \"\","
              "\"networkEvents\": ["
              "{\"capturedAt\": \"2026-01-31T09:05:00Z\", \"detail\": \"net::ERR_FAILED\","
              "\"id\": \"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\", \"kind\": \"failed\", \"url\": "
              "\"http://127.0.0.1/a.png\"},"
              "{\"capturedAt\": \"2026-01-31T09:05:00Z\", \"detail\": \"Not Found\","
              "\"id\": \"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\", \"kind\": \"http\", \"statusCode\": 404,"
              "\"url\": \"http://127.0.0.1/b\"}],"
              "\"note\": \"it's \\\"broken\\\"\","
              "\"requestedURL\": \"https://127.0.0.1/cart?x=1&y=2\","
              "\"screenshotPath\": \"/data/BrowserQA/site/manual-1/chromium-screenshot.png\","
              "\"status\": \"loaded\","
              "\"title\": \"Cart\","
              "\"url\": \"http://127.0.0.1/cart\"}";
        QCOMPARE(QJsonDocument::fromJson(text).object(), QJsonDocument::fromJson(expected).object());
    }

    // What a page logged and the addresses it went to reach the file masked.
    void theRecordHoldsNoSecretOfThePage()
    {
        const QDateTime at(QDate(2026, 1, 31), QTime(9, 5, 0), Qt::UTC);
        BrowserEvidencePayload payload { at,
                                         "token=abcdef123456",
                                         "https://admin:S3cr3tPw@app.test/home",
                                         "https://app.test/?access_token=Zq8Lm3Np5Rt7Vw9X",
                                         "key AKIAIOSFODNN7EXAMPLE",
                                         "loaded",
                                         "failed at https://u:pw1234@app.test/x",
                                         QString(),
                                         { { QUuid::createUuid(), at, "error",
                                             "Authorization: Bearer abc123def456ghi789 refused",
                                             "https://admin:S3cr3tPw@app.test/app.js", 3 } },
                                         { { QUuid::createUuid(), at, "http", "https://app.test/api?api_key=Zq8Lm3Np5R",
                                             "Forbidden for ghp_R8x2Lq9ZtY4mW7vB3nK6pH1sD5fG0jC2", 403 } } };
        const QJsonDocument document = QJsonDocument::fromJson(BrowserEvidence::encode(payload));
        const QString text = QString::fromUtf8(document.toJson());
        for (const char* secret :
             { "abcdef123456", "S3cr3tPw", "Zq8Lm3Np5R", "IOSFODNN7EXAMPLE", "pw1234", "abc123def456", "R8x2Lq9ZtY4m" })
            QVERIFY2(!text.contains(QLatin1String(secret)), secret);
        QCOMPARE(document.object().value("url").toString(), QStringLiteral("https://admin:[redacted]@app.test/home"));
    }

    void aCaptureBeforeTheFirstFrameWritesOnlyTheRecord()
    {
        QTemporaryDir data;
        ChromiumBrowserController::Options options;
        options.executables = {};
        options.dataFolder = data.path();
        options.clock = [] { return localNoon; };
        ChromiumBrowserController browser(options);

        const std::optional<BrowserEvidencePackage> first = browser.saveEvidence("site", "https://x/", "note");
        const std::optional<BrowserEvidencePackage> second = browser.saveEvidence("site", "https://x/", "other");
        QVERIFY(first && second);
        const QString folder = data.filePath("BrowserQA/site/manual-20260131-120509");
        QCOMPARE(*first, (BrowserEvidencePackage { folder, "", folder + "/evidence.json" }));
        QCOMPARE(second->directoryPath, folder + "-2");
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { "evidence.json" });
        QCOMPARE(othersAndGroup(first->jsonPath), QFileDevice::Permissions());

        QFile file(first->jsonPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(record.value("screenshotPath").toString(), QString());
        QCOMPARE(record.value("note").toString(), QStringLiteral("note"));
        QCOMPARE(record.value("status").toString(), QStringLiteral("not started"));
        QCOMPARE(record.value("title").toString(), QStringLiteral("Chromium"));
        QCOMPARE(record.value("url").toString(), QStringLiteral("about:blank"));
        QCOMPARE(record.value("consoleEvents").toArray(), QJsonArray());
        QCOMPARE(record.value("networkEvents").toArray(), QJsonArray());
        QCOMPARE(record.value("capturedAt").toString(), localNoon.toUTC().toString(Qt::ISODate));
    }

    void aFolderThatCannotBeMadeFailsTheCapture()
    {
        QTemporaryDir data;
        QFile blocker(data.filePath("BrowserQA"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        ChromiumBrowserController::Options options;
        options.executables = {};
        options.dataFolder = data.path();
        ChromiumBrowserController browser(options);
        QVERIFY(!browser.saveEvidence("site", "https://x/", ""));
        QVERIFY2(browser.lastError().startsWith("Creating the evidence folder failed: "),
                 qPrintable(browser.lastError()));
    }
};

PAVONET_TEST_CLASS(TestBrowserEvidence)
#include "TestBrowserEvidence.moc"
