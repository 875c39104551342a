#include "db/LocalDB.h"

#include "db/CRMRows.h"

namespace {
// The present values, trimmed when asked, without blanks and without case-insensitive repeats.
template<class Field> QStringList collect(const QList<IdentityEntry>& entries, Field field, bool trim)
{
    QStringList values;
    for (const IdentityEntry& entry : entries) {
        const std::optional<QString> value = field(entry);
        if (!value)
            continue;
        const QString text = trim ? value->trimmed() : *value;
        if (!text.isEmpty())
            values.append(text);
    }
    return LocalDB::orderedUnique(values);
}
} // namespace

QList<IdentityEntry> LocalDB::identitiesFor(const QString& contactId)
{
    const QString primary = effectiveContactId(contactId);
    // One level only: the primary and the contacts merged directly into it.
    QStringList contactIds { primary };
    contactIds += select(QStringLiteral("SELECT merged_contact_id FROM contact_merge WHERE primary_contact_id=? AND "
                                        "undone_at IS NULL;"),
                         { primary }, [](const Statement& row) { return row.text(0); });
    QList<IdentityEntry> entries;
    for (const QString& id : contactIds) {
        entries
            += select(QStringLiteral("SELECT channel, handle, email, phone FROM contact_identity WHERE "
                                     "contact_id=? AND deleted_at IS NULL;"),
                      { id }, [](const Statement& row) {
                          return IdentityEntry { row.text(0), row.text(1), row.optionalText(2), row.optionalText(3) };
                      });
    }
    return entries;
}

ContactInfoRow LocalDB::fetchContactInfo(const QString& contactId)
{
    const QList<IdentityEntry> entries = identitiesFor(contactId);
    ContactInfoRow info;
    info.emails = collect(
        entries, [](const IdentityEntry& entry) { return entry.email; }, true);
    info.phones = collect(
        entries, [](const IdentityEntry& entry) { return entry.phone; }, true);
    info.platforms = collect(
        entries, [](const IdentityEntry& entry) { return std::optional<QString>(entry.channel); }, false);
    info.handles = collect(
        entries, [](const IdentityEntry& entry) { return std::optional<QString>(entry.handle); }, false);
    // Deals of the contact as asked for, not of its primary.
    QStringList companies;
    for (const CRMDealRow& deal : fetchContactDeals(contactId, 10)) {
        if (!deal.company.isEmpty())
            companies.append(deal.company);
    }
    info.companies = orderedUnique(companies);
    return info;
}
