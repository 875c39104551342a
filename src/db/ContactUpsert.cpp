#include "db/ContactUpsert.h"

#include "base/Channel.h"
#include "db/WAName.h"

namespace {
struct MatchSignals
{
    std::optional<QString> email;
    std::optional<QString> phone;
};

// The e-mail address or phone number that a handle itself reveals.
MatchSignals matchSignals(const QString& channel, const QString& handle)
{
    const QString trimmed = WAName::trimBlanks(handle);
    const std::optional<Channel> known = channelFromText(channel);
    MatchSignals found;
    if (known == Channel::Email) {
        if (trimmed.contains(QLatin1Char('@')))
            found.email = trimmed.toLower();
    } else if (known == Channel::WhatsApp) {
        const QString suffix = QLatin1Char('@') + WAName::userServer;
        if (trimmed.endsWith(suffix)) {
            const QString digits = WAName::numbersOf(QString(trimmed).remove(suffix));
            if (!digits.isEmpty())
                found.phone = digits;
        }
    }
    return found;
}

const QString contactSql
    = QStringLiteral("INSERT INTO contact(id, workspace_id, display_name, name_source, updated_at)\n"
                     "VALUES(?1,?2,COALESCE(?3,?4),'message',?5)\n"
                     "ON CONFLICT(id) DO UPDATE SET\n"
                     "display_name=CASE WHEN NULLIF(?3,'') IS NOT NULL AND (contact.name_source='message' OR "
                     "COALESCE(contact.display_name,'') IN ('',?4)) THEN ?3 ELSE contact.display_name END,\n"
                     "name_source=CASE WHEN NULLIF(?3,'') IS NOT NULL AND (contact.name_source='message' OR "
                     "COALESCE(contact.display_name,'') IN ('',?4)) THEN 'message' ELSE contact.name_source "
                     "END,\n"
                     "updated_at=excluded.updated_at;");

const QString identitySql
    = QStringLiteral("INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, email, phone, "
                     "updated_at)\nVALUES(?,?,?,?,?,?,?,?)\nON CONFLICT(id) DO UPDATE SET\n"
                     "email=COALESCE(excluded.email, contact_identity.email),\n"
                     "phone=COALESCE(excluded.phone, contact_identity.phone),\nupdated_at=excluded.updated_at;");
} // namespace

ContactUpsert ContactUpsert::make(const QString& channel, const QString& handle, const std::optional<QString>& title,
                                  const QString& workspaceId, qint64 now)
{
    ContactUpsert upsert;
    upsert.contactId = QStringLiteral("ct:") + channel + QLatin1Char(':') + handle;
    upsert.contact = { contactSql, { upsert.contactId, workspaceId, title, handle, now } };
    const MatchSignals found = matchSignals(channel, handle);
    upsert.identity = { identitySql,
                        { QStringLiteral("id:") + channel + QLatin1Char(':') + handle, workspaceId, upsert.contactId,
                          channel, handle, found.email, found.phone, now } };
    return upsert;
}
