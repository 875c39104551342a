#include "browserqa/BrowserEvidence.h"

#include "base/PrivateFiles.h"
#include "base/Redaction.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
// More captures of one slug in one second than this are refused rather than searched for ever.
constexpr int maxFoldersPerSecond = 1000;

QString isoUtc(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODate);
}

QString upperId(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject toJson(const BrowserConsoleEvent& event)
{
    return { { QStringLiteral("capturedAt"), isoUtc(event.capturedAt) },
             { QStringLiteral("id"), upperId(event.id) },
             { QStringLiteral("level"), event.level },
             { QStringLiteral("line"), event.line },
             { QStringLiteral("text"), Redaction::mask(event.text) },
             { QStringLiteral("url"), Redaction::mask(event.url) } };
}

QJsonObject toJson(const BrowserNetworkEvent& event)
{
    QJsonObject object { { QStringLiteral("capturedAt"), isoUtc(event.capturedAt) },
                         { QStringLiteral("detail"), Redaction::mask(event.detail) },
                         { QStringLiteral("id"), upperId(event.id) },
                         { QStringLiteral("kind"), event.kind },
                         { QStringLiteral("url"), Redaction::mask(event.url) } };
    if (event.statusCode)
        object.insert(QStringLiteral("statusCode"), *event.statusCode);
    return object;
}

template<class Event> QJsonArray toJsonArray(const QList<Event>& events)
{
    QJsonArray array;
    for (const Event& event : events)
        array.append(toJson(event));
    return array;
}
} // namespace

QString BrowserEvidence::rootFolder(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/BrowserQA");
}

QString BrowserEvidence::safeSlug(const QString& slug)
{
    QString safe = slug;
    safe.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("project");
    return safe;
}

Result<QString> BrowserEvidence::createCaptureFolder(const QString& dataFolder, const QString& slug,
                                                     const QDateTime& now)
{
    const QString safe = safeSlug(slug);
    const QString parent = safe.isEmpty() ? rootFolder(dataFolder) : rootFolder(dataFolder) + QLatin1Char('/') + safe;
    const QString failed = QStringLiteral("Creating the evidence folder failed: ");
    if (!PrivateFiles::makeFolder(parent))
        return Failure { failed + QStringLiteral("cannot create %1").arg(parent) };
    const QString base = parent + QStringLiteral("/manual-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt <= maxFoldersPerSecond; ++attempt) {
        const QString folder = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        // Made exclusively: an earlier capture of the same second keeps its folder and files.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)
            return folder;
        if (errno != EEXIST)
            return Failure { failed
                             + QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))) };
    }
    return Failure { failed + QStringLiteral("too many captures in one second under %1").arg(parent) };
}

QByteArray BrowserEvidence::encode(const BrowserEvidencePayload& payload)
{
    // What a page logged and the addresses it went to may carry credentials: the file holds them masked.
    const QJsonObject object { { QStringLiteral("capturedAt"), isoUtc(payload.capturedAt) },
                               { QStringLiteral("consoleEvents"), toJsonArray(payload.consoleEvents) },
                               { QStringLiteral("lastError"), Redaction::mask(payload.lastError) },
                               { QStringLiteral("networkEvents"), toJsonArray(payload.networkEvents) },
                               { QStringLiteral("note"), Redaction::mask(payload.note) },
                               { QStringLiteral("requestedURL"), Redaction::mask(payload.requestedURL) },
                               { QStringLiteral("screenshotPath"), payload.screenshotPath },
                               { QStringLiteral("status"), payload.status },
                               { QStringLiteral("title"), Redaction::mask(payload.title) },
                               { QStringLiteral("url"), Redaction::mask(payload.url) } };
    return jsonWithEscapedSlashes(QJsonDocument(object), true);
}

QByteArray BrowserEvidence::jsonWithEscapedSlashes(const QJsonDocument& document, bool indented)
{
    QByteArray text = document.toJson(indented ? QJsonDocument::Indented : QJsonDocument::Compact);
    // Outside strings JSON has no "/", so every one of them sits inside a string, where "\/" means the same.
    text.replace('/', "\\/");
    return text;
}

Result<void> BrowserEvidence::writeFile(const QString& path, const QByteArray& bytes)
{
    const QString failed = QStringLiteral("Writing %1 failed: ").arg(path);
    // The file exists 0600 before the first byte; the atomic replace keeps that mode.
    QFile created(path);
    if (!created.exists()
        && !created.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Failure { failed + created.errorString() };
    created.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure { failed + file.errorString() };
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Failure { failed + file.errorString() };
    return {};
}
