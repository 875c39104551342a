#include "engines/Notifier.h"

#include "base/AppNotifications.h"
#include "base/Channel.h"
#include "base/Graphemes.h"
#include "base/Scheduler.h"
#include "platform/SystemNotifier.h"

#include <QDebug>
#include <QSettings>
#include <QUuid>

namespace {
const QString contactIdKey = QStringLiteral("contactId");
const QString approvalKindKey = QStringLiteral("approvalKind");
const QString approvalIdKey = QStringLiteral("approvalId");
} // namespace

Notifier::Notifier(SystemNotifier* system, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_system(system)
    , m_scheduler(scheduler)
{
    connect(m_system, &SystemNotifier::responded, this, &Notifier::handleResponse);
    connect(m_system, &SystemNotifier::unavailable, this, [this](const QString& reason) {
        m_available = false;
        qInfo("Notifier.bootstrap: %s — skipping notifications", qPrintable(reason));
    });
}

void Notifier::bootstrap()
{
    m_system->bootstrap();
}

bool Notifier::enabled()
{
    const QVariant value = QSettings().value(notifyOnNewMessageKey);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The settings file keeps booleans as text.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            return text == QLatin1String("true");
    }
    return true;
}

QString Notifier::approvalSubtitle(const QString& kind)
{
    static const QHash<QString, QString> subtitles {
        { QStringLiteral("draft"), QStringLiteral("Outbound message — Approve sends it") },
        { QStringLiteral("draft_failed"), QStringLiteral("Outbound message failed — Approve retries") },
        { QStringLiteral("proposal"), QStringLiteral("CRM update proposal") },
        { QStringLiteral("decision"), QStringLiteral("Agent decision") },
    };
    return subtitles.value(kind, QStringLiteral("Approval needed"));
}

void Notifier::notifyMessage(const QString& contactId, const QString& name, const QString& channel, const QString& body)
{
    if (!m_available || !enabled())
        return;
    // A suppressed message does not extend the quiet interval.
    const qint64 now = m_scheduler.nowMs();
    if (const auto last = m_lastFire.constFind(contactId);
        last != m_lastFire.constEnd() && now - last.value() < quietIntervalMs)
        return;
    m_lastFire.insert(contactId, now);

    SystemNotifier::Request request;
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.title = name.isEmpty() ? QStringLiteral("New message") : name;
    request.subtitle = channelDisplayName(channel);
    request.body = Graphemes::left(body, bodyLength);
    request.userInfo = { { contactIdKey, contactId } };
    request.threadId = contactId;
    m_system->post(request);
}

void Notifier::notifyApproval(const QString& kind, const QString& id, const QString& title, const QString& body)
{
    if (!m_available || !enabled())
        return;
    SystemNotifier::Request request;
    request.identifier = QStringLiteral("approval-%1-%2").arg(kind, id);
    request.title = title.isEmpty() ? QStringLiteral("Approval needed") : title;
    request.subtitle = approvalSubtitle(kind);
    request.body = Graphemes::left(body, bodyLength);
    request.actions = { { approveAction, QStringLiteral("Approve") }, { rejectAction, QStringLiteral("Reject") } };
    request.userInfo = { { approvalKindKey, kind }, { approvalIdKey, id } };
    request.threadId = approvalThread;
    m_system->post(request);
}

void Notifier::handleResponse(const QString& actionId, const QVariantMap& userInfo)
{
    const QVariant kind = userInfo.value(approvalKindKey);
    const QVariant id = userInfo.value(approvalIdKey);
    if (kind.typeId() == QMetaType::QString && id.typeId() == QMetaType::QString) {
        QString action = QStringLiteral("open");
        if (actionId == approveAction)
            action = QStringLiteral("approve");
        else if (actionId == rejectAction)
            action = QStringLiteral("reject");
        if (action == QLatin1String("open"))
            emit raiseRequested();
        AppNotifications::post(NotificationName::approvalAction,
                               QVariantMap { { QStringLiteral("kind"), kind.toString() },
                                             { QStringLiteral("id"), id.toString() },
                                             { QStringLiteral("action"), action } });
        return;
    }
    const QVariant contactId = userInfo.value(contactIdKey);
    if (contactId.typeId() == QMetaType::QString) {
        emit raiseRequested();
        AppNotifications::post(NotificationName::openConversation, contactId.toString());
    }
}
