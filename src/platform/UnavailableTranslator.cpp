#include "platform/UnavailableTranslator.h"

#include <QTimer>

QString UnavailableTranslator::unavailableReason() const
{
    return QStringLiteral("On-device translation is not available on this computer.");
}

void UnavailableTranslator::pairStatus(const QString&, const QString&, StatusDone done)
{
    QTimer::singleShot(0, [done = std::move(done), reason = unavailableReason()] { done(Failure { reason }); });
}

void UnavailableTranslator::prepare(const QString&, ReadyDone done)
{
    QTimer::singleShot(0, [done = std::move(done), reason = unavailableReason()] { done(Failure { reason }); });
}

void UnavailableTranslator::translate(const QString&, const QString&, OutputDone done)
{
    QTimer::singleShot(0, [done = std::move(done), reason = unavailableReason()] { done(Failure { reason }); });
}
