#pragma once

struct sqlite3;

// The SQL function holds_text(needle, text, ...): 1 when one of the texts, lower-cased as QString::toLower() does it,
// contains `needle`, which is given lower-cased; else 0. A search field's text is looked for in the rows this way, in
// the query, so a list cut at its limit shows the rows that match rather than the matches among its first rows.
// NULL texts hold nothing; an empty needle is held by every text.
class SqlTextTest final
{
public:
    SqlTextTest() = delete;

    // Makes the function known to the connection.
    static void install(sqlite3* db);
};
