#include "dev/workspace/WorkConsoleContext.h"

QString workConsoleAreaLabel(WorkConsoleArea area)
{
    switch (area) {
    case WorkConsoleArea::Jex:
        return QStringLiteral("Jex");
    case WorkConsoleArea::Gtm:
        return QStringLiteral("GTM");
    case WorkConsoleArea::Cx:
        return QStringLiteral("CX");
    case WorkConsoleArea::Ops:
        return QStringLiteral("Ops");
    case WorkConsoleArea::Inbox:
        return QStringLiteral("Inbox");
    case WorkConsoleArea::Dev:
        break;
    }
    return QStringLiteral("DEV");
}

const WorkConsoleContext& WorkConsoleContext::jex()
{
    static const WorkConsoleContext context {
        WorkConsoleArea::Jex,
        QStringLiteral("Jex Work Console"),
        QStringLiteral("AI shell, project terminals, memory, and agents"),
        QStringLiteral("sparkles"),
        {},
        QStringLiteral(
            "Jex can coordinate work, but sends, credentials, billing, deploys, and destructive actions need "
            "explicit approval."),
    };
    return context;
}

const WorkConsoleContext& WorkConsoleContext::dev()
{
    static const WorkConsoleContext context {
        WorkConsoleArea::Dev,
        QStringLiteral("DEV Work Console"),
        QStringLiteral("Terminal, browser QA, SRS, tasks, team, memory, and health"),
        QStringLiteral("waveform.path.ecg"),
        {},
        QStringLiteral("Max 2 local Claude processes. Heavy work uses Codex or server."),
    };
    return context;
}

const WorkConsoleContext& WorkConsoleContext::inbox()
{
    static const WorkConsoleContext context {
        WorkConsoleArea::Inbox,
        QStringLiteral("Inbox Work Console"),
        QStringLiteral("Conversation automation, follow-ups, drafts, and contact context"),
        QStringLiteral("tray.full"),
        { QStringLiteral("inbox"), QStringLiteral("whatsapp"), QStringLiteral("mail"), QStringLiteral("outreach"),
          QStringLiteral("support"), QStringLiteral("client"), QStringLiteral("gtm"), QStringLiteral("cx") },
        QStringLiteral("Inbox agents draft only. Nothing is sent without explicit approval."),
    };
    return context;
}
