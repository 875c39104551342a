#pragma once

#include "db/OpsRows.h"

#include <QAbstractListModel>
#include <QList>

class DevWorkspaceController;

// One line of the project rail: a group's header or one of its projects.
struct DevRailRow
{
    enum class Kind { Group, Project };

    Kind kind = Kind::Project;
    QString group; // the group's name (for a project, the group it is listed under)
    int terminals = 0; // the group's total, or the project's live agent tabs plus its local shells
    OpsProjectRow project;
    QString title; // the project's title as the rail shows it
    bool selected = false;
    unsigned dot = 0; // 0xRRGGBB

    bool operator==(const DevRailRow&) const = default;
};

// The rail's list: for each group of the filtered projects, its header and then its projects, as the state last
// gave them. Rebuilt when the projects, the filters, the shells or the selection change; rows that only changed
// their look are updated in place, so the list keeps its scroll position.
class DevProjectListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { RowRole = Qt::UserRole + 1 };

    explicit DevProjectListModel(DevWorkspaceController* controller, QObject* parent = nullptr);

    // The colour of a project's dot: green with a local shell, red with only tabs that are down, green with a live
    // tab, amber with open asks, else blue.
    static unsigned projectColor(const OpsProjectRow& project, int localShells);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const DevRailRow& row(int index) const { return m_rows.at(index); }
    // How many projects the rail lists.
    int projectCount() const { return m_projectCount; }

private:
    void rebuild();

    DevWorkspaceController* m_controller;
    QList<DevRailRow> m_rows;
    int m_projectCount = 0;
};
