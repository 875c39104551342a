#pragma once

#include <QList>
#include <QString>

#include <optional>

// The tabs of the work console's inspector column, in order. The raw value is the title.
enum class WorkInspectorTab { Team, Tasks, Evidence, Safety };

const QList<WorkInspectorTab>& allWorkInspectorTabs();
QString workInspectorTabRawValue(WorkInspectorTab tab);
// Exact, case-sensitive match of a title.
std::optional<WorkInspectorTab> workInspectorTabFromRawValue(const QString& rawValue);
