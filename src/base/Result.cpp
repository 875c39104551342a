#include "base/Result.h"

#include <QDebug>

void logFailure(const char* where, const QString& message)
{
    qWarning().noquote() << QLatin1String(where) + QStringLiteral(": ") + message;
}
