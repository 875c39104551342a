#include "TestRegistry.h"

#include "db/CRMRows.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

namespace {
void addContact(TempDatabase& t, const QString& id)
{
    t.engineExec(QStringLiteral("INSERT INTO contact(id, workspace_id, display_name) VALUES('%1', '%2', '%1');")
                     .arg(id, t.db().activeWorkspaceId()));
    t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, contact_id) "
                                "VALUES('cv:%1', '%2', '%1');")
                     .arg(id, t.db().activeWorkspaceId()));
}

void addIdentity(TempDatabase& t, const QString& contactId, const QString& handle,
                 const QString& email = QStringLiteral("NULL"), const QString& phone = QStringLiteral("NULL"),
                 const QString& channel = QStringLiteral("'EMAIL'"))
{
    static int n = 0;
    t.engineExec(QStringLiteral("INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, email, "
                                "phone) VALUES('id:%1', 'local', '%2', %3, '%4', %5, %6);")
                     .arg(++n)
                     .arg(contactId, channel, handle, email, phone));
}

QStringList handles(const QList<IdentityEntry>& entries)
{
    QStringList values;
    for (const IdentityEntry& entry : entries)
        values << entry.handle;
    return values;
}
} // namespace

class TestLocalDBProfile final : public QObject
{
    Q_OBJECT

private slots:
    // A, B and C each have one identity; the merges decide whose identities a contact shows.
    void identitiesFollowOneLevelOfMerges()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        for (const char* id : { "ct:a", "ct:b", "ct:c" }) {
            addContact(t, QLatin1String(id));
            addIdentity(t, QLatin1String(id), QLatin1String(id).mid(3));
        }
        addIdentity(t, QStringLiteral("ct:c"), QStringLiteral("c-deleted"));
        t.engineExec(QStringLiteral("UPDATE contact_identity SET deleted_at=1 WHERE handle='c-deleted';"));
        QCOMPARE(handles(db.identitiesFor(QStringLiteral("ct:a"))), QStringList { "a" });

        const std::optional<QString> bIntoC = db.mergeContacts(QStringLiteral("ct:c"), QStringLiteral("ct:b"), "email");
        const std::optional<QString> aIntoB = db.mergeContacts(QStringLiteral("ct:b"), QStringLiteral("ct:a"), "email");
        QVERIFY(bIntoC && aIntoB);
        // A's own identity is two levels away from C and is not listed.
        for (const char* id : { "ct:a", "ct:b", "ct:c" })
            QCOMPARE(handles(db.identitiesFor(QLatin1String(id))), (QStringList { "c", "b" }));

        db.unmergeContacts(*bIntoC);
        QCOMPARE(handles(db.identitiesFor(QStringLiteral("ct:c"))), QStringList { "c" });
        QCOMPARE(handles(db.identitiesFor(QStringLiteral("ct:a"))), (QStringList { "b", "a" }));
    }

    void identityValuesKeepNullApartFromEmpty()
    {
        TempDatabase t;
        addIdentity(t, QStringLiteral("ct:a"), QStringLiteral("h1"), QStringLiteral("''"), QStringLiteral("NULL"),
                    QStringLiteral("NULL"));
        const QList<IdentityEntry> entries = t.db().identitiesFor(QStringLiteral("ct:a"));
        QCOMPARE(entries, (QList<IdentityEntry> { { QString(), "h1", QString(""), std::nullopt } }));
        QVERIFY(entries[0].email.has_value());
    }

    void profileListsAreTrimmedAndUnique()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addContact(t, QStringLiteral("ct:a"));
        addContact(t, QStringLiteral("ct:m"));
        addIdentity(t, "ct:a", "Anna", "'Anna@X.io'", "' 49170 '", "'EMAIL'");
        addIdentity(t, "ct:a", "anna", "' anna@x.io'", "'49170'", "'email'");
        addIdentity(t, "ct:a", " Anna ", "'  \n'", "''", "' WHATSAPP '");
        addIdentity(t, "ct:a", "", "NULL", "NULL", "''");
        addIdentity(t, "ct:m", "max", "'max@x.io'", "NULL", "'GMAIL'");
        QVERIFY(db.mergeContacts(QStringLiteral("ct:a"), QStringLiteral("ct:m"), QStringLiteral("name")));

        const QString workspace = db.activeWorkspaceId();
        for (int i = 0; i < 12; ++i) {
            // Deals 0 to 10 are ct:a's, the newest with the highest number; deal 11 is ct:m's.
            const QString company = i == 0 ? QStringLiteral("Oldest Ltd")
                : i % 2                    ? QStringLiteral("Acme")
                                           : QStringLiteral("ACME");
            t.engineExec(QStringLiteral("INSERT INTO crm_deal(id, workspace_id, contact_id, name, company, updated_at) "
                                        "VALUES('dl:%1', '%2', '%3', 'd', '%4', %1);")
                             .arg(i)
                             .arg(workspace, i == 11 ? QStringLiteral("ct:m") : QStringLiteral("ct:a"), company));
        }
        t.engineExec(QStringLiteral("INSERT INTO crm_deal(id, workspace_id, contact_id, name, company, updated_at) "
                                    "VALUES('dl:blank', '%1', 'ct:a', 'd', NULL, 100), "
                                    "('dl:far', 'elsewhere', 'ct:a', 'd', 'Foreign', 200);")
                         .arg(workspace));

        const ContactInfoRow info = db.fetchContactInfo(QStringLiteral("ct:a"));
        QCOMPARE(info.emails, (QStringList { "Anna@X.io", "max@x.io" }));
        QCOMPARE(info.phones, QStringList { "49170" });
        QCOMPARE(info.platforms, (QStringList { "EMAIL", " WHATSAPP ", "GMAIL" }));
        QCOMPARE(info.handles, (QStringList { "Anna", " Anna ", "max" }));
        // The ten newest deals of ct:a itself, first spelling kept: ct:m's deal and the oldest one are left out.
        QCOMPARE(info.companies, (QStringList { "ACME" }));

        QCOMPARE(db.fetchContactInfo(QStringLiteral("ct:nobody")), ContactInfoRow {});
    }
};

PAVONET_TEST_CLASS(TestLocalDBProfile)
#include "TestLocalDBProfile.moc"
