#pragma once

#include <QString>

// The bare address in a calendar's or a link's mail address, one reading for every place that compares them.
class MailAddress final
{
public:
    MailAddress() = delete;

    // Lower-case, without "mailto:", percent-decoding or "?" parameters ("mailto:Ann%40x.io?x" gives "ann@x.io").
    static QString bare(const QString& url);
};
