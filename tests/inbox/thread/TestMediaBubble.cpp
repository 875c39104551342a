#include "TestRegistry.h"
#include "doubles/RecordingFileOpener.h"
#include "inbox/thread/MediaBubble.h"
#include "inbox/thread/MediaStatusLine.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
std::optional<MediaDownloadStatus> statusFrom(const QString& name)
{
    if (name == QLatin1String("downloading"))
        return MediaDownloadStatus::downloading();
    if (name.startsWith(QLatin1String("failed")))
        return MediaDownloadStatus::failed(QStringLiteral("Couldn't fetch this media from WhatsApp."));
    return std::nullopt;
}

MediaBubbleModel cardFrom(const QString& card, const QString& title, const std::optional<QString>& path, bool isOut,
                          const std::optional<MediaDownloadStatus>& status)
{
    if (card == QLatin1String("document"))
        return MediaBubbleModel::document(title, path, isOut, status);
    if (card == QLatin1String("gif"))
        return MediaBubbleModel::mediaFile(title, QStringLiteral("GIF"), QStringLiteral("play.square.stack"), path,
                                           isOut, status);
    return MediaBubbleModel::missingMedia(title, QStringLiteral("photo"), isOut, status);
}
} // namespace

class TestMediaBubble final : public QObject
{
    Q_OBJECT

private slots:
    void buttonAndStatusFollowFileAndDownload_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<bool>("spinner");

        QTest::newRow("document on disk") << "document" << true << ""
                                          << "a.pdf"
                                          << "a.pdf"
                                          << "Open" << true << "Downloaded" << false;
        QTest::newRow("document, no file, nothing known") << "document" << false << ""
                                                          << ""
                                                          << "Document"
                                                          << "Download" << true << "Not downloaded" << false;
        QTest::newRow("document being fetched") << "document" << false << "downloading"
                                                << "a.pdf"
                                                << "a.pdf"
                                                << "Fetching" << false << "Fetching from WhatsApp..." << true;
        QTest::newRow("file on disk wins over a fetch") << "gif" << true << "downloading"
                                                        << ""
                                                        << "GIF"
                                                        << "Open" << true << "Fetching from WhatsApp..." << true;
        QTest::newRow("failed fetch offers Download again")
            << "gif" << false << "failed"
            << "clip"
            << "clip"
            << "Download" << true << "Couldn't fetch this media from WhatsApp." << false;
        QTest::newRow("missing media never says Downloaded") << "missing" << false << ""
                                                             << ""
                                                             << "Media"
                                                             << "Download" << true << "Not downloaded" << false;
        QTest::newRow("missing media being fetched") << "missing" << false << "downloading"
                                                     << "x"
                                                     << "x"
                                                     << "Fetching" << false << "Fetching from WhatsApp..." << true;
    }

    void buttonAndStatusFollowFileAndDownload()
    {
        QFETCH(QString, card);
        QFETCH(bool, onDisk);
        QFETCH(QString, status);
        QFETCH(QString, title);
        QFETCH(QString, shownTitle);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        QFETCH(QString, statusText);
        QFETCH(bool, spinner);
        const std::optional<QString> path = onDisk ? std::optional<QString>(QStringLiteral("/m/a")) : std::nullopt;
        const MediaBubbleModel model = cardFrom(card, title, path, false, statusFrom(status));
        QCOMPARE(model.title(), shownTitle);
        QCOMPARE(model.buttonLabel(), button);
        QCOMPARE(model.buttonEnabled(), enabled);
        QCOMPARE(model.statusText(), statusText);
        QCOMPARE(model.showsSpinner(), spinner);

        MediaBubble bubble(model, 360, nullptr);
        QCOMPARE(bubble.titleText(), shownTitle);
        QCOMPARE(bubble.actionButton()->text(), button);
        QCOMPARE(bubble.actionButton()->isEnabled(), enabled);
        QCOMPARE(bubble.statusLine()->text(), statusText);
        QCOMPARE(bubble.statusLine()->showsSpinner(), spinner);
    }

    void downloadAsksOnceAndOpenGoesThroughTheOpener()
    {
        QTemporaryDir dir(RecordingFileOpener::receivedFolderTemplate());
        const QString pdf = dir.filePath(QStringLiteral("terms.pdf"));
        const QString script = dir.filePath(QStringLiteral("terms-v2.pdf"));
        for (const auto& [path, content] :
             { std::pair { pdf, QByteArray("%PDF-1.4\n%%EOF\n") }, std::pair { script, QByteArray("#!/bin/sh\n") } }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        RecordingFileOpener opener;

        MediaBubble missing(MediaBubbleModel::document(QString(), std::nullopt, true, std::nullopt), 360, &opener);
        QSignalSpy download(&missing, &MediaBubble::downloadRequested);
        missing.actionButton()->click();
        QCOMPARE(download.count(), 1);
        QVERIFY(opener.launched().isEmpty());

        MediaBubble fetching(
            MediaBubbleModel::document(QString(), std::nullopt, true, MediaDownloadStatus::downloading()), 360,
            &opener);
        QSignalSpy none(&fetching, &MediaBubble::downloadRequested);
        fetching.actionButton()->click();
        QCOMPARE(none.count(), 0);

        MediaBubble document(MediaBubbleModel::document(QString(), pdf, false, std::nullopt), 360, &opener);
        document.actionButton()->click();
        MediaBubble disguised(MediaBubbleModel::document(QString(), script, false, std::nullopt), 360, &opener);
        disguised.actionButton()->click();
        QCOMPARE(opener.launched(), QStringList { QFileInfo(pdf).canonicalFilePath() });
    }

    void failureShowsAtMostTwoLines()
    {
        const QString message = QStringLiteral("first line\nsecond line\nthird line");
        MediaBubble bubble(MediaBubbleModel::missingMedia(QStringLiteral("Voice message"), QStringLiteral("waveform"),
                                                          false, MediaDownloadStatus::failed(message)),
                           360, nullptr);
        const QString shown = bubble.statusLine()->text();
        QVERIFY2(shown.startsWith(QStringLiteral("first line\nsecond line")), qPrintable(shown));
        QVERIFY(!shown.contains(QStringLiteral("third")));
        QCOMPARE(shown.count(QLatin1Char('\n')), 1);
    }
};

PAVONET_TEST_CLASS(TestMediaBubble)
#include "TestMediaBubble.moc"
