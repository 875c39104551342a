#pragma once

#include <QString>

// Small text rules the Settings cards share. Pure functions, any thread.
struct CardText
{
    // Every word (split at white space) with its first letter upper case and the others lower case.
    static QString capitalised(const QString& text);
    // "<n> <noun>" with an "s" unless n is 1.
    static QString counted(qsizetype count, const QString& noun);
};
