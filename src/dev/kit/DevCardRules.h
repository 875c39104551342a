#pragma once

#include "db/DevRows.h"
#include "db/WorkRows.h"
#include "dev/workspace/WorkConsoleContext.h"

#include <QString>
#include <QStringList>

#include <optional>

// The four colour tones of the workspace's cards; the views turn them into colours.
enum class DevTone { Neutral, Good, Warning, Danger };

// The fixed colours of the cards, as RGB numbers: the core library draws nothing.
namespace DevColors {
inline constexpr unsigned warning = 0xE3A082; // a warm orange, not the palette's own warning colour
inline constexpr unsigned danger = 0xE08E8A; // a soft red
inline constexpr unsigned done = 0x8FD39C; // green
inline constexpr unsigned decision = 0x8FB7DE; // blue
} // namespace DevColors

// A metric tile: a label, a figure, a detail line and a tone.
struct DevSignal
{
    QString label;
    QString value;
    QString detail;
    DevTone tone = DevTone::Neutral;

    bool operator==(const DevSignal&) const = default;
};

// A titled bullet list; the lines are distinct.
struct DevDefinition
{
    QString title;
    QStringList lines;

    bool operator==(const DevDefinition&) const = default;
};

// The texts and tones the workspace's cards show: the shared formatters, and the rules of the task, browser
// session, agent and memory cards. Pure functions; the ones with a clock take "now" so tests can pin it.
class DevCardRules final
{
public:
    DevCardRules() = delete;

    // ---- Formatters -----------------------------------------------------------------------------------------------

    // The text unchanged when it has at most `max` user-perceived characters; else its first `max` of them, trimmed
    // of blanks and line breaks, and "...".
    static QString truncate(const QString& text, int max);
    // The first characters of the first two words (split at U+0020 only) upper-cased; "U" when there are none.
    static QString initials(const QString& name);
    // The age of an internet date-time text ("42s", "5m", "3h", "2d"); "never" for an empty or unreadable text; a
    // time in the future is "0s".
    static QString relativeTime(const QString& isoText, qint64 nowMs);
    static QString relativeTime(const QString& isoText);
    // The age of a moment; a moment in the future is "0s".
    static QString relativeTime(qint64 momentMs, qint64 nowMs);
    // The age of a heartbeat in whole seconds, unclamped (-5 gives "-5s"); "never" for none.
    static QString formatStale(std::optional<qint64> seconds);
    // The colour of an ops update by its kind, compared lower-cased and whole.
    static unsigned updateColor(const QString& kind);

    // ---- Task cards -----------------------------------------------------------------------------------------------

    static DevTone workItemTone(const WorkItemRecord& item);
    // The summary on one line, "No evidence attached yet." when empty, cut to 190 characters.
    static QString taskSummary(const WorkItemRecord& item);
    // The item's module, else the console's area label.
    static QString taskOrigin(const WorkItemRecord& item, WorkConsoleArea area);
    static QString taskOwner(const WorkItemRecord& item);
    static QString taskSource(const WorkItemRecord& item);

    // ---- Browser session rows -------------------------------------------------------------------------------------

    static DevTone browserSessionTone(const DevBrowserSessionRow& row);
    // The address (or "No URL saved yet."), then "Evidence: <folder>" and "Error: <error>" when there are such.
    static QString browserSessionBody(const DevBrowserSessionRow& row);
    static QString browserSessionMeta(const DevBrowserSessionRow& row);
    // The capture folder's last component (the whole path when that is empty).
    static QString evidenceFolderLabel(const QString& path);
    // The error on one line, cut to 72 characters.
    static QString browserSessionErrorLine(const DevBrowserSessionRow& row);

    // ---- Agent and memory cards -----------------------------------------------------------------------------------

    static DevTone agentTone(const WorkAgentRecord& agent);
    // The tool and the status, each left out when empty, with its separator.
    static QString agentMeta(const WorkAgentRecord& agent);
    // The current task, else the role.
    static QString agentBody(const WorkAgentRecord& agent);
    static DevTone memoryTone(const WorkMemoryRecord& memory);
    // The kind, else the id: an entry stored without a kind is still told apart.
    static QString memoryTitle(const WorkMemoryRecord& memory);
    // The status and the confidence, each left out when empty, with its separator.
    static QString memoryMeta(const WorkMemoryRecord& memory);
    // Only a proposed entry can be approved from its card.
    static bool memoryApprovable(const WorkMemoryRecord& memory);
};
