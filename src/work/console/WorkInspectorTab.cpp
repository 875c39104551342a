#include "work/console/WorkInspectorTab.h"

namespace {
constexpr const char* titles[] = { "Team", "Tasks", "Evidence", "Safety" };
} // namespace

const QList<WorkInspectorTab>& allWorkInspectorTabs()
{
    static const QList<WorkInspectorTab> tabs
        = { WorkInspectorTab::Team, WorkInspectorTab::Tasks, WorkInspectorTab::Evidence, WorkInspectorTab::Safety };
    return tabs;
}

QString workInspectorTabRawValue(WorkInspectorTab tab)
{
    return QString::fromLatin1(titles[static_cast<int>(tab)]);
}

std::optional<WorkInspectorTab> workInspectorTabFromRawValue(const QString& rawValue)
{
    for (WorkInspectorTab tab : allWorkInspectorTabs()) {
        if (rawValue == QLatin1String(titles[static_cast<int>(tab)]))
            return tab;
    }
    return std::nullopt;
}
