#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// A token as the web workspace issues it: header, base64url JSON payload of the claims without padding, signature.
// The application reads only the payload, so the header and signature are placeholders.
inline QString tokenWith(const QJsonObject& claims)
{
    const QByteArray payload = QJsonDocument(claims)
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(payload) + QStringLiteral(".c2lnbmF0dXJl");
}
