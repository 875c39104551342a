#include "work/create/WorkCreateFlow.h"

namespace {
constexpr const char* rawValues[] = { "context", "item", "note", "ask" };
} // namespace

const QList<WorkCreateFlow>& allWorkCreateFlows()
{
    static const QList<WorkCreateFlow> flows
        = { WorkCreateFlow::Context, WorkCreateFlow::Item, WorkCreateFlow::Note, WorkCreateFlow::Ask };
    return flows;
}

QString workCreateFlowRawValue(WorkCreateFlow flow)
{
    return QString::fromLatin1(rawValues[static_cast<int>(flow)]);
}

std::optional<WorkCreateFlow> workCreateFlowFromRawValue(const QString& rawValue)
{
    for (WorkCreateFlow flow : allWorkCreateFlows()) {
        if (rawValue == QLatin1String(rawValues[static_cast<int>(flow)]))
            return flow;
    }
    return std::nullopt;
}
