#include "base/JoinedParts.h"

QString joinedParts(const QStringList& parts)
{
    QStringList present;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            present << part;
    }
    return present.join(QStringLiteral(" \u00B7 "));
}
