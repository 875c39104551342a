#pragma once

#include <QWidget>

class DevButton;
class DevWorkspaceController;
class QVBoxLayout;

// The right column while the inspector's own panels are not part of the application: open, its tab strip and a
// button that folds it, over a placeholder for the chosen tab; folded, a narrow strip with the button that opens it.
class DevInspectorPlaceholder final : public QWidget
{
    Q_OBJECT

public:
    DevInspectorPlaceholder(DevWorkspaceController* controller, bool collapsed, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    DevWorkspaceController* m_controller;
    bool m_collapsed;
    QList<DevButton*> m_tabButtons;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_layout;
};
