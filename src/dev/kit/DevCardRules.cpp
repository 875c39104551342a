#include "dev/kit/DevCardRules.h"

#include "base/Graphemes.h"
#include "base/InternetDateTime.h"
#include "base/JoinedParts.h"

#include <QDateTime>
#include <QStringList>

namespace {
const QString middleDot = QStringLiteral(" \u00B7 ");

// The table of both age texts: seconds, minutes, hours, then days, each rounded down.
QString ageText(qint64 seconds)
{
    if (seconds < 60)
        return QString::number(seconds) + QLatin1Char('s');
    if (seconds < 3600)
        return QString::number(seconds / 60) + QLatin1Char('m');
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QLatin1Char('h');
    return QString::number(seconds / 86400) + QLatin1Char('d');
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

QString DevCardRules::truncate(const QString& text, int max)
{
    // Only the start of a long text is scanned: its first `max` characters either are all of it or are cut.
    const QString head = Graphemes::left(text, max);
    if (head.size() == text.size())
        return text;
    return head.trimmed() + QStringLiteral("...");
}

QString DevCardRules::initials(const QString& name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString letters;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        letters += Graphemes::left(words.at(i), 1);
    letters = letters.toUpper();
    return letters.isEmpty() ? QStringLiteral("U") : letters;
}

QString DevCardRules::relativeTime(const QString& isoText, qint64 nowMs)
{
    if (isoText.isEmpty())
        return QStringLiteral("never");
    const std::optional<qint64> moment = parseInternetDateTime(isoText);
    if (!moment)
        return QStringLiteral("never");
    return relativeTime(*moment, nowMs);
}

QString DevCardRules::relativeTime(const QString& isoText)
{
    return relativeTime(isoText, QDateTime::currentMSecsSinceEpoch());
}

QString DevCardRules::relativeTime(qint64 momentMs, qint64 nowMs)
{
    // Whole seconds, the fraction dropped toward zero.
    const qint64 seconds = (nowMs - momentMs) / 1000;
    return ageText(std::max<qint64>(seconds, 0));
}

QString DevCardRules::formatStale(std::optional<qint64> seconds)
{
    return seconds ? ageText(*seconds) : QStringLiteral("never");
}

unsigned DevCardRules::updateColor(const QString& kind)
{
    const QString lowered = kind.toLower();
    if (lowered == QLatin1String("blocked") || lowered == QLatin1String("need"))
        return DevColors::danger;
    if (lowered == QLatin1String("done"))
        return DevColors::done;
    if (lowered == QLatin1String("decision"))
        return DevColors::decision;
    return DevColors::warning;
}

DevTone DevCardRules::workItemTone(const WorkItemRecord& item)
{
    if (item.status == QLatin1String("blocked"))
        return DevTone::Danger;
    // Kind and priority come before done: a finished bug keeps its warning.
    if (item.kind == QLatin1String("bug") || item.priority == QLatin1String("high"))
        return DevTone::Warning;
    if (item.status == QLatin1String("done"))
        return DevTone::Good;
    return DevTone::Neutral;
}

QString DevCardRules::taskSummary(const WorkItemRecord& item)
{
    const QString summary = oneLine(item.summary);
    return truncate(summary.isEmpty() ? QStringLiteral("No evidence attached yet.") : summary, 190);
}

QString DevCardRules::taskOrigin(const WorkItemRecord& item, WorkConsoleArea area)
{
    return item.module.isEmpty() ? workConsoleAreaLabel(area) : item.module;
}

QString DevCardRules::taskOwner(const WorkItemRecord& item)
{
    return item.owner.isEmpty() ? QStringLiteral("unassigned") : item.owner;
}

QString DevCardRules::taskSource(const WorkItemRecord& item)
{
    return item.source.isEmpty() ? QStringLiteral("manual") : item.source;
}

DevTone DevCardRules::browserSessionTone(const DevBrowserSessionRow& row)
{
    if (row.status == QLatin1String("failed") || !row.lastError.isEmpty())
        return DevTone::Danger;
    if (row.status == QLatin1String("ready") || row.status == QLatin1String("scanned")
        || row.status == QLatin1String("captured"))
        return DevTone::Good;
    return DevTone::Warning;
}

QString DevCardRules::browserSessionBody(const DevBrowserSessionRow& row)
{
    QStringList lines { row.url.isEmpty() ? QStringLiteral("No URL saved yet.") : row.url };
    if (!row.lastCapturePath.isEmpty())
        lines << QStringLiteral("Evidence: ") + row.lastCapturePath;
    if (!row.lastError.isEmpty())
        lines << QStringLiteral("Error: ") + row.lastError;
    return lines.join(QLatin1Char('\n'));
}

QString DevCardRules::browserSessionMeta(const DevBrowserSessionRow& row)
{
    return row.engine + middleDot + row.status;
}

QString DevCardRules::evidenceFolderLabel(const QString& path)
{
    const QString last = path.section(QLatin1Char('/'), -1);
    return last.isEmpty() ? path : last;
}

QString DevCardRules::browserSessionErrorLine(const DevBrowserSessionRow& row)
{
    return truncate(oneLine(row.lastError), 72);
}

DevTone DevCardRules::agentTone(const WorkAgentRecord& agent)
{
    if (agent.status == QLatin1String("blocked"))
        return DevTone::Danger;
    if (agent.status == QLatin1String("running"))
        return DevTone::Good;
    return DevTone::Neutral;
}

QString DevCardRules::agentMeta(const WorkAgentRecord& agent)
{
    return joinedParts({ agent.tool, agent.status });
}

QString DevCardRules::agentBody(const WorkAgentRecord& agent)
{
    return agent.currentTask.isEmpty() ? agent.role : agent.currentTask;
}

DevTone DevCardRules::memoryTone(const WorkMemoryRecord& memory)
{
    return memory.status == QLatin1String("approved") ? DevTone::Good : DevTone::Warning;
}

QString DevCardRules::memoryTitle(const WorkMemoryRecord& memory)
{
    return memory.kind.isEmpty() ? memory.id : memory.kind;
}

QString DevCardRules::memoryMeta(const WorkMemoryRecord& memory)
{
    return joinedParts({ memory.status, memory.confidence });
}

bool DevCardRules::memoryApprovable(const WorkMemoryRecord& memory)
{
    return memory.status == QLatin1String("proposed");
}
