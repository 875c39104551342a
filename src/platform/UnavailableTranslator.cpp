#include "platform/UnavailableTranslator.h"

#include "platform/FailLater.h"

QString UnavailableTranslator::unavailableReason() const
{
    return QStringLiteral("On-device translation is not available on this computer.");
}

void UnavailableTranslator::pairStatus(const QString&, const QString&, StatusDone done)
{
    failLater(std::move(done), unavailableReason());
}

void UnavailableTranslator::prepare(const QString&, ReadyDone done)
{
    failLater(std::move(done), unavailableReason());
}

void UnavailableTranslator::translate(const QString&, const QString&, OutputDone done)
{
    failLater(std::move(done), unavailableReason());
}
