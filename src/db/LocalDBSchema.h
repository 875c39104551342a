#pragma once

#include "base/Result.h"

#include <QString>

#include <optional>

class LocalDB;

// Brings the shared file to the shape the application needs, at every open of the application's connection: the two
// schema files, the columns later versions added to their tables, the application's own tables and indexes, and the
// migrations of legacy shapes. No version is stored: every step is safe to repeat. A failing statement fails alone
// and the steps after it still run, each being independent of the others; the first failure is what apply() tells.
class LocalDBSchema final
{
public:
    explicit LocalDBSchema(LocalDB& db);

    // "Updating the database <path> failed: <the library's message>" when a step failed.
    Result<void> apply();
    // The text of a schema file shipped with the application; with PAVONET_SCHEMA_DIR set to a folder, a file
    // missing from the resources is read from there instead (a developer's working copy).
    static std::optional<QString> schemaSQL(const QString& name);

private:
    // Runs the statements, noting the first failure.
    bool exec(const QString& sql);
    // Notes the connection's last error as the first failure when `ok` is false; gives `ok`.
    bool noteResult(bool ok);
    void addColumnIfMissing(const QString& table, const QString& column, const QString& definition);
    void migrateAIRequestsSchemaIfNeeded();
    void migrateNameSourceIfNeeded();
    void migrateCountedMessagesIfNeeded();
    void mergeDuplicateAgentsIfNeeded();
    void applyCallSchema();
    void applySearchIndexes();

    LocalDB& m_db;
    std::optional<QString> m_firstFailure;
};
