#pragma once

#include "db/DevRows.h"
#include "db/WorkRows.h"
#include "dev/kit/DevCardRules.h"

#include <QMetaType>

#include <optional>

// Row and value types the area's data-driven tests put in their tables.
Q_DECLARE_METATYPE(DevTone)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(WorkItemRecord)
Q_DECLARE_METATYPE(DevBrowserSessionRow)
