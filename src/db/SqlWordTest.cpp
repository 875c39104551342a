#include "db/SqlWordTest.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sqlite3.h>

namespace {
// The words of the first argument, kept by SQLite for the rows of one statement while that argument stays the same.
struct Words
{
    // In the order of their first letters.
    std::vector<std::string> list;
    // Where the words of each first letter begin and end in `list`: most letters of a text start none, and the
    // others only a few words.
    std::array<std::pair<unsigned, unsigned>, 256> starting {};
};

unsigned char folded(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
}

bool holds(const Words& words, const unsigned char* text, int size)
{
    for (int i = 0; i < size; ++i) {
        const auto [begin, end] = words.starting[folded(text[i])];
        for (unsigned k = begin; k < end; ++k) {
            const std::string& word = words.list[k];
            if (size - i < int(word.size()))
                continue;
            size_t j = 1;
            while (j < word.size() && folded(text[i + j]) == static_cast<unsigned char>(word[j]))
                ++j;
            if (j == word.size())
                return true;
        }
    }
    return false;
}

std::unique_ptr<Words> parsed(sqlite3_value* argument)
{
    auto words = std::make_unique<Words>();
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argument));
    std::string_view rest(text ? text : "", text ? size_t(sqlite3_value_bytes(argument)) : 0);
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        if (end > 0)
            words->list.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    std::stable_sort(words->list.begin(), words->list.end(),
                     [](const std::string& a, const std::string& b) { return a.front() < b.front(); });
    for (unsigned k = 0; k < words->list.size(); ++k) {
        auto& [begin, end] = words->starting[static_cast<unsigned char>(words->list[k].front())];
        if (begin == end)
            begin = k;
        end = k + 1;
    }
    return words;
}

void holdsWord(sqlite3_context* context, int count, sqlite3_value** arguments)
{
    if (count < 1) {
        sqlite3_result_int(context, 0);
        return;
    }
    std::unique_ptr<Words> fresh;
    const auto* words = static_cast<const Words*>(sqlite3_get_auxdata(context, 0));
    if (!words) {
        fresh = parsed(arguments[0]);
        words = fresh.get();
    }
    int found = 0;
    for (int i = 1; i < count && !found; ++i) {
        const unsigned char* text = sqlite3_value_text(arguments[i]);
        found = text && holds(*words, text, sqlite3_value_bytes(arguments[i]));
    }
    // Last: SQLite may free what it is given at once.
    if (fresh)
        sqlite3_set_auxdata(context, 0, fresh.release(), [](void* kept) { delete static_cast<Words*>(kept); });
    sqlite3_result_int(context, found);
}
} // namespace

void SqlWordTest::install(sqlite3* db)
{
    sqlite3_create_function_v2(db, "holds_word", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               &holdsWord, nullptr, nullptr, nullptr);
}
