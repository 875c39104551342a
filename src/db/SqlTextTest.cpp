#include "db/SqlTextTest.h"

#include <QString>

#include <memory>

#include <sqlite3.h>

namespace {
QString textOf(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

void holdsText(sqlite3_context* context, int count, sqlite3_value** arguments)
{
    if (count < 1) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The needle is the same for every row of a statement: SQLite keeps it between rows.
    std::unique_ptr<QString> fresh;
    const auto* needle = static_cast<const QString*>(sqlite3_get_auxdata(context, 0));
    if (!needle) {
        fresh = std::make_unique<QString>(textOf(arguments[0]));
        needle = fresh.get();
    }
    int found = 0;
    for (int i = 1; i < count && !found; ++i) {
        if (sqlite3_value_type(arguments[i]) != SQLITE_NULL)
            found = textOf(arguments[i]).toLower().contains(*needle) ? 1 : 0;
    }
    // Last: SQLite may free what it is given at once.
    if (fresh)
        sqlite3_set_auxdata(context, 0, fresh.release(), [](void* kept) { delete static_cast<QString*>(kept); });
    sqlite3_result_int(context, found);
}
} // namespace

void SqlTextTest::install(sqlite3* db)
{
    sqlite3_create_function_v2(db, "holds_text", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               &holdsText, nullptr, nullptr, nullptr);
}
