#pragma once

#include <QWidget>

class DevButton;
class DevProjectListModel;
class DevWorkspaceController;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;

// The workspace's left column: the console's header with the number of projects in view, the add and edit buttons
// and the search box; the four scope chips; the projects grouped by client group. Clicking a project selects it
// and its newest shell; its context menu edits it, shows its folder or opens a shell for it.
class DevProjectRail final : public QWidget
{
    Q_OBJECT

public:
    explicit DevProjectRail(DevWorkspaceController* controller, QWidget* parent = nullptr);

    DevProjectListModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    QLabel* countLabel() const { return m_count; }
    DevButton* addButton() const { return m_add; }
    DevButton* editButton() const { return m_edit; }
    QList<DevButton*> scopeChips() const { return m_scopes; }
    // The context menu of a project row; the caller shows and deletes it.
    QMenu* makeProjectMenu(const QString& projectId, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    void refresh();

    DevWorkspaceController* m_controller;
    DevProjectListModel* m_model;
    QListView* m_list;
    QLineEdit* m_search = nullptr;
    QLabel* m_count = nullptr;
    DevButton* m_add = nullptr;
    DevButton* m_edit = nullptr;
    QList<DevButton*> m_scopes;
};
