#pragma once

#include <QString>

#include <optional>

// The two lines of business that the CX and GTM areas look at through a work lens.
enum class WorkLens { Gtm, Cx };

// "gtm" or "cx": the raw value, which is also the module of the lens's work items and contexts.
QString workLensModule(WorkLens lens);
std::optional<WorkLens> workLensFromRawValue(const QString& rawValue);
QString workLensDisplayName(WorkLens lens);
QString workLensIcon(WorkLens lens);
// The lens colour as 0xRRGGBB, the same in both appearances.
unsigned workLensRgb(WorkLens lens);
