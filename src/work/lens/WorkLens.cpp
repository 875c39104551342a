#include "work/lens/WorkLens.h"

namespace {
using namespace Qt::StringLiterals;
} // namespace

QString workLensModule(WorkLens lens)
{
    return lens == WorkLens::Gtm ? u"gtm"_s : u"cx"_s;
}

std::optional<WorkLens> workLensFromRawValue(const QString& rawValue)
{
    if (rawValue == u"gtm"_s)
        return WorkLens::Gtm;
    if (rawValue == u"cx"_s)
        return WorkLens::Cx;
    return std::nullopt;
}

QString workLensDisplayName(WorkLens lens)
{
    return lens == WorkLens::Gtm ? u"GTM"_s : u"CX"_s;
}

QString workLensIcon(WorkLens lens)
{
    return lens == WorkLens::Gtm ? u"target"_s : u"person.2"_s;
}

unsigned workLensRgb(WorkLens lens)
{
    return lens == WorkLens::Gtm ? 0x7BBF9E : 0x8AADD4;
}
