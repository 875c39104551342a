#pragma once

#include <QString>

// The fixed colours of the work console and the rules that pick them, as 0xRRGGBB (opaque, the same in both
// appearances), so the rules can be tested without a display. Pure.
class WorkColors final
{
public:
    WorkColors() = delete;

    static constexpr unsigned green = 0x2F7D4C;
    static constexpr unsigned amber = 0x9B6B20;
    static constexpr unsigned red = 0x9F3B35;

    // Red, amber or green by the first status word found in the lower-cased status (red words first), else
    // `accent`.
    static unsigned statusColor(const QString& status, unsigned accent);
    // A terminal line's colour: prompt lines green, approval or blocked salmon, evidence or open blue, a line with a
    // colon light, anything else grey.
    static unsigned terminalLineColor(const QString& text, bool prompt);
};
