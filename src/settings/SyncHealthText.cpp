#include "settings/SyncHealthText.h"

#include "base/RelTime.h"
#include "settings/CardText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
const QString separator = QStringLiteral(" · ");

bool isRouteKey(const QString& key)
{
    static const QStringList keys {
        QStringLiteral("direction"),    QStringLiteral("capability"),      QStringLiteral("target"),
        QStringLiteral("path"),         QStringLiteral("paths"),           QStringLiteral("ackPaths"),
        QStringLiteral("lastEndpoint"), QStringLiteral("executionTarget"), QStringLiteral("requiresOnlineDevice"),
        QStringLiteral("httpStatus")
    };
    return keys.contains(key);
}

QJsonObject counts(const QString& countsJson)
{
    // Text that is not a JSON object counts as an empty one.
    return QJsonDocument::fromJson(countsJson.toUtf8()).object();
}

QString nonEmptyString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QString valueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}
} // namespace

QString SyncHealthText::sourceLabel(const QString& source)
{
    if (source == QLatin1String("bootstrap"))
        return QStringLiteral("Bootstrap");
    if (source == QLatin1String("inbox"))
        return QStringLiteral("Inbox");
    if (source == QLatin1String("outbound_drafts"))
        return QStringLiteral("Outbound drafts");
    if (source == QLatin1String("crm"))
        return QStringLiteral("CRM");
    if (source == QLatin1String("pavonet_ingest"))
        return QStringLiteral("Local WhatsApp push");
    return CardText::capitalised(source);
}

SyncHealthText::Tone SyncHealthText::statusTone(const QString& status)
{
    if (status == QLatin1String("ok"))
        return Tone::Ok;
    if (status == QLatin1String("running"))
        return Tone::Running;
    if (status == QLatin1String("waiting_for_web") || status == QLatin1String("skipped"))
        return Tone::Quiet;
    return Tone::Failed;
}

SyncHealthText::Tone SyncHealthText::rowTone(const SyncHealthRow& row)
{
    const Tone tone = statusTone(row.status);
    return tone == Tone::Ok && !row.lastError.isEmpty() ? Tone::Warning : tone;
}

QString SyncHealthText::countsSummary(const QString& countsJson)
{
    const QJsonObject object = counts(countsJson);
    QStringList keys = object.keys();
    // QString compares UTF-16 code units; sorting by code point keeps characters beyond the BMP in their place.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    QStringList parts;
    for (const QString& key : keys) {
        const QJsonValue value = object.value(key);
        if (isRouteKey(key) || value.isBool())
            continue;
        parts << key + QLatin1Char(' ') + valueText(value);
    }
    return parts.join(separator);
}

QString SyncHealthText::detail(const SyncHealthRow& row)
{
    const QJsonObject object = counts(row.countsJson);
    const QString capability = nonEmptyString(object, QStringLiteral("capability"));
    if (!row.lastError.isEmpty())
        return capability.isEmpty() ? row.lastError : capability + separator + row.lastError;

    QStringList parts;
    if (!capability.isEmpty())
        parts << capability;
    if (const QString summary = countsSummary(row.countsJson); !summary.isEmpty())
        parts << summary;
    if (const QString target = nonEmptyString(object, QStringLiteral("target")); !target.isEmpty() && parts.size() <= 1)
        parts << target;
    if (object.value(QStringLiteral("requiresOnlineDevice")).toBool(false))
        parts << QStringLiteral("requires computer online");

    if (parts.isEmpty())
        return row.cursor >= 1 ? row.status + QStringLiteral(" · cursor ") + QString::number(row.cursor) : row.status;
    return row.status + separator + parts.join(separator);
}

QString SyncHealthText::routeSummary(const SyncHealthRow& row)
{
    const QJsonObject object = counts(row.countsJson);
    if (const QString endpoint = nonEmptyString(object, QStringLiteral("lastEndpoint")); !endpoint.isEmpty())
        return QStringLiteral("endpoint ") + endpoint;
    if (const QString path = nonEmptyString(object, QStringLiteral("path")); !path.isEmpty())
        return QStringLiteral("endpoint ") + path;
    const QJsonValue paths = object.value(QStringLiteral("paths"));
    if (!paths.isArray())
        return {};
    QStringList items;
    for (const QJsonValue& item : paths.toArray()) {
        if (!item.isString())
            return {};
        items << item.toString();
    }
    if (items.isEmpty())
        return {};
    if (items.size() == 1)
        return QStringLiteral("endpoint ") + items.first();
    return QStringLiteral("fallbacks ") + QString::number(items.size()) + QStringLiteral(": ") + items.join(separator);
}

QString SyncHealthText::inboxCursorTitle(const std::optional<SyncStateCursorRow>& cursor, qint64 nowMs)
{
    const bool pulled = cursor && cursor->lastPulled >= 1;
    return QStringLiteral("Inbox cursor: ")
        + (pulled ? relativeAgeLabel(cursor->lastPulled, nowMs) : QStringLiteral("never"));
}

QString SyncHealthText::inboxCursorDetail(const std::optional<SyncStateCursorRow>& cursor)
{
    if (cursor && cursor->lastPulled >= 1)
        return QStringLiteral("sync:inbox last_pulled ") + QString::number(cursor->lastPulled);
    return QStringLiteral("No sync:inbox cursor yet");
}

QString SyncHealthText::engineTitle(const EngineInfoRow& info)
{
    return QStringLiteral("Engine ") + info.version;
}

QString SyncHealthText::engineDetail(const EngineInfoRow& info)
{
    QStringList parts;
    if (!info.gitSha.isEmpty())
        parts << QStringLiteral("git ") + info.gitSha;
    parts << QStringLiteral("started ") + timeOfDay(info.startedAt);
    return parts.join(separator);
}

QString SyncHealthText::timeOfDay(qint64 ms)
{
    if (ms < 1)
        return QStringLiteral("never");
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(ms);
    const QLocale locale;
    return locale.toString(moment.time(), shortTimeFormat(locale));
}

QString SyncHealthText::emptyRowsText(bool mcpRunning)
{
    return mcpRunning ? QStringLiteral("No sync_health rows yet — appears after the first background pull.")
                      : QStringLiteral("No sync_health rows yet — start the local MCP to run web pulls.");
}
