#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

// The console's keyword test: whether a text contains any of the words as a substring, letter case as given. Every
// caller passes text it has lower-cased already.
inline bool containsAnyKeyword(const QString& text, std::initializer_list<QStringView> keywords)
{
    for (QStringView keyword : keywords) {
        if (text.contains(keyword))
            return true;
    }
    return false;
}
