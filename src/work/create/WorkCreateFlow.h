#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the console's create sheet makes. The raw value (also the flow's identity) is the case name in lower case.
enum class WorkCreateFlow { Context, Item, Note, Ask };

const QList<WorkCreateFlow>& allWorkCreateFlows();
QString workCreateFlowRawValue(WorkCreateFlow flow);
std::optional<WorkCreateFlow> workCreateFlowFromRawValue(const QString& rawValue);
