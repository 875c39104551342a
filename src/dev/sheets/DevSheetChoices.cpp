#include "dev/sheets/DevSheetChoices.h"

namespace {
QList<DevChoice> same(std::initializer_list<const char*> values)
{
    QList<DevChoice> choices;
    for (const char* value : values)
        choices << DevChoice { QString::fromLatin1(value), QString::fromLatin1(value) };
    return choices;
}
} // namespace

const QList<DevChoice>& DevSheetChoices::quickGroups()
{
    static const QList<DevChoice> choices = same({ "Qorv", "Clients", "Ventures", "GTM", "CX", "Ops" });
    return choices;
}

const QList<DevChoice>& DevSheetChoices::hosts()
{
    static const QList<DevChoice> choices { { QStringLiteral("mac"), QStringLiteral("Mac") },
                                            { QStringLiteral("server"), QStringLiteral("Server") },
                                            { QStringLiteral("hetzner"), QStringLiteral("Hetzner") } };
    return choices;
}

const QList<DevChoice>& DevSheetChoices::projectStatuses()
{
    static const QList<DevChoice> choices { { QStringLiteral("active"), QStringLiteral("Active") },
                                            { QStringLiteral("paused"), QStringLiteral("Paused") },
                                            { QStringLiteral("blocked"), QStringLiteral("Blocked") },
                                            { QStringLiteral("done"), QStringLiteral("Done") } };
    return choices;
}

const QList<DevChoice>& DevSheetChoices::askTargets()
{
    static const QList<DevChoice> choices = same({ "Human/agent", "JexAI" });
    return choices;
}

const QList<DevChoice>& DevSheetChoices::askUrgencies()
{
    static const QList<DevChoice> choices { { QStringLiteral("low"), QStringLiteral("Low") },
                                            { QStringLiteral("normal"), QStringLiteral("Normal") },
                                            { QStringLiteral("high"), QStringLiteral("High") } };
    return choices;
}

const QList<DevChoice>& DevSheetChoices::orderTargets()
{
    static const QList<DevChoice> choices = same({ "Project", "First live tab" });
    return choices;
}
