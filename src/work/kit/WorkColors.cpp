#include "work/kit/WorkColors.h"

#include "work/console/WorkKeywords.h"

unsigned WorkColors::statusColor(const QString& status, unsigned accent)
{
    const QString text = status.toLower();
    if (containsAnyKeyword(text, { u"high", u"overdue", u"blocked", u"open", u"rejected" }))
        return red;
    if (containsAnyKeyword(text, { u"running", u"review", u"sent", u"draft", u"progress", u"proposed" }))
        return amber;
    if (containsAnyKeyword(text, { u"paid", u"passed", u"done", u"approved" }))
        return green;
    return accent;
}

unsigned WorkColors::terminalLineColor(const QString& text, bool prompt)
{
    if (prompt)
        return 0x8FD39C;
    const QString lower = text.toLower();
    if (containsAnyKeyword(lower, { u"approval", u"blocked" }))
        return 0xE3A082;
    if (containsAnyKeyword(lower, { u"evidence", u"open" }))
        return 0x8FB7DE;
    if (lower.contains(u':'))
        return 0xE8E1D7;
    return 0x918B82;
}
