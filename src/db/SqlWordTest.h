#pragma once

struct sqlite3;

// The SQL function holds_word(words, text, ...): 1 when one of the texts holds one of the words, else 0. `words` is
// one text of lower-case words, one per line; the texts are searched with their letters A-Z in lower case, so a word
// of such letters is found as QString::toLower() and contains() find it, without SQLite's LIKE, which costs several
// times more on every row of a large table. NULL texts hold nothing.
class SqlWordTest final
{
public:
    SqlWordTest() = delete;

    // Makes the function known to the connection.
    static void install(sqlite3* db);
};
