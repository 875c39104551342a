#include "system/ResourceProcessRow.h"

#include <QStringList>

namespace {
using namespace Qt::StringLiterals;

QString lastPathComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == u"/"_s)
        return path;
    return path.section(u'/', -1);
}
} // namespace

QString ResourceProcessRow::name() const
{
    const QString last = lastPathComponent(command);
    if (!last.isEmpty())
        return last;
    const QStringList words = arguments.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? u"Process"_s : words.constFirst();
}

QString ResourceProcessRow::haystack() const
{
    return (name() + u' ' + arguments).toLower();
}

QString ResourceProcessRow::role() const
{
    // Ours by descent, not by name: a compiler building this application mentions it on its command line too.
    if (isOwn)
        return u"Pavonet"_s;
    const QString text = haystack();
    if (text.contains(u"claude"_s))
        return u"Claude"_s;
    if (text.contains(u"codex"_s))
        return u"Codex"_s;
    if (text.contains(u"whatsapp"_s) || text.contains(u"baileys"_s))
        return u"WhatsApp engine"_s;
    if (name().toLower() == u"node"_s)
        return u"Node"_s;
    // Debian's browser is Chromium, whose paths never say "chrome".
    if (text.contains(u"chrome"_s) || text.contains(u"chromium"_s))
        return u"Chrome"_s;
    return u"App"_s;
}

QString ResourceProcessRow::memoryLabel() const
{
    const double megabytes = double(rssKB) / 1024.0;
    if (megabytes >= 1024.0)
        return QString::asprintf("%.1f GB", megabytes / 1024.0);
    return QString::asprintf("%.0f MB", megabytes);
}
