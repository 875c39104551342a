#include "dev/projects/DevProjectListModel.h"

#include "base/OutsideText.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "terminal/JexTerminalSession.h"

#include <QHash>

#include <algorithm>

namespace {
// A row and its tooltip name a project; a pasted document in a name or goal is not laid out whole.
constexpr int shownLimit = 400;
} // namespace

DevProjectListModel::DevProjectListModel(DevWorkspaceController* controller, QObject* parent)
    : QAbstractListModel(parent)
    , m_controller(controller)
{
    for (auto signal : { &DevWorkspaceController::listsChanged, &DevWorkspaceController::viewChanged,
                         &DevWorkspaceController::sessionsChanged, &DevWorkspaceController::selectionChanged })
        connect(controller, signal, this, &DevProjectListModel::rebuild);
    rebuild();
}

unsigned DevProjectListModel::projectColor(const OpsProjectRow& project, int localShells)
{
    const unsigned green = 0x2F7D4C;
    if (localShells > 0)
        return green;
    if (project.downTabs > 0 && project.liveTabs == 0)
        return 0x9F3B35;
    if (project.liveTabs > 0)
        return green;
    if (project.openAsks > 0)
        return 0x9B6B20;
    return 0x456F91;
}

int DevProjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DevProjectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DevRailRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.kind == DevRailRow::Kind::Group ? OutsideText::line(row.group, shownLimit) : row.title;
    case Qt::ToolTipRole: {
        // The narrow rail cuts long names and groups: the tooltip has them whole, a project's goal under its name.
        if (row.kind == DevRailRow::Kind::Group)
            return OutsideText::tooltipLines(OutsideText::line(row.group, shownLimit));
        const QString goal = OutsideText::line(row.project.goal.trimmed(), shownLimit);
        return OutsideText::tooltipLines(OutsideText::line(row.title, shownLimit)
                                         + (goal.isEmpty() ? QString() : QLatin1Char('\n') + goal));
    }
    case RowRole:
        return row.kind == DevRailRow::Kind::Group ? row.group : row.project.id;
    default:
        return {};
    }
}

void DevProjectListModel::rebuild()
{
    const DevWorkspaceState& state = m_controller->state();
    const OpsProjectRow* selected = m_controller->selectedProject();
    const QList<OpsProjectRow> projects = m_controller->filteredProjects();
    // The shells per project, counted once rather than once per row.
    QHash<QString, int> shells;
    for (const JexTerminalSession* session : state.localSessions) {
        if (const std::optional<QString> id = session->projectId())
            ++shells[*id];
    }
    QList<DevRailRow> rows;
    for (const DevProjectGroup& group : DevSelections::groupedProjects(projects)) {
        const qsizetype header = rows.size();
        rows.append({ DevRailRow::Kind::Group, group.name, 0, {}, {}, false, 0 });
        int total = 0;
        for (const OpsProjectRow& project : group.projects) {
            const int local = shells.value(project.id);
            const int terminals = project.liveTabs + local;
            total += terminals;
            rows.append({ DevRailRow::Kind::Project, group.name, terminals, project,
                          DevSelections::projectTitle(project), selected && selected->id == project.id,
                          projectColor(project, local) });
        }
        rows[header].terminals = total;
    }
    m_projectCount = int(projects.size());
    const bool sameLines = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), [](const DevRailRow& a, const DevRailRow& b) {
                               return a.kind == b.kind && a.group == b.group && a.project.id == b.project.id;
                           });
    if (!sameLines) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    if (rows == m_rows)
        return;
    m_rows = std::move(rows);
    emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}
