#pragma once

#include "base/Result.h"
#include "browserqa/BrowserEvents.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The record a capture writes to "evidence.json".
struct BrowserEvidencePayload
{
    QDateTime capturedAt;
    QString title;
    QString url; // where the page is
    QString requestedURL; // what the user asked for
    QString note;
    QString status;
    QString lastError;
    QString screenshotPath; // empty when no picture was written
    QList<BrowserConsoleEvent> consoleEvents;
    QList<BrowserNetworkEvent> networkEvents;
};

// What a capture wrote.
struct BrowserEvidencePackage
{
    QString directoryPath;
    QString screenshotPath; // empty when no picture was written
    QString jsonPath; // "evidence.json", or the picture when only the picture could be written

    bool operator==(const BrowserEvidencePackage&) const = default;
};

// The evidence folders of browser QA: "BrowserQA" in the data folder, one folder per project slug, one
// "manual-<local yyyyMMdd-HHmmss>" folder per capture. Folders are created 0700 and files 0600, like the rest of the
// data folder; files are written aside and moved into place, so a reader never sees half a file.
class BrowserEvidence final
{
public:
    BrowserEvidence() = delete;

    static QString rootFolder(const QString& dataFolder);
    // The slug as one folder name: "/" becomes "-"; "." and ".." become "project" so a capture stays inside the
    // root. An empty slug stays empty (the capture folder then sits directly in the root).
    static QString safeSlug(const QString& slug);
    // Creates a new capture folder for the slug at that local time. A folder of the same second is never reused:
    // the second capture gets "-2", the third "-3", ... The message says why none could be created.
    static Result<QString> createCaptureFolder(const QString& dataFolder, const QString& slug, const QDateTime& now);
    // "evidence.json": pretty-printed, keys sorted, dates ISO-8601 UTC to the second, ids upper-case, every "/"
    // written "\/"; the page's texts and addresses masked (Redaction).
    static QByteArray encode(const BrowserEvidencePayload& payload);
    // Writes the bytes owner-only and atomically; the message says why not.
    static Result<void> writeFile(const QString& path, const QByteArray& bytes);
    // Compact or indented JSON text with every "/" written "\/", as the evidence file and the scan argument have it.
    static QByteArray jsonWithEscapedSlashes(const QJsonDocument& document, bool indented);
};
