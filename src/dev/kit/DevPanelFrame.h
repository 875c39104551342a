#pragma once

#include <QWidget>

class DevWorkspaceController;
class QLabel;
class QScrollArea;

// The frame of every workspace tab but Terminal: a vertical scroll area holding a header (title, subtitle and a
// badge with the selected project's name, or "No project") above the panel's content.
class DevPanelFrame final : public QWidget
{
    Q_OBJECT

public:
    DevPanelFrame(DevWorkspaceController* controller, const QString& title, const QString& subtitle, QWidget* content,
                  QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    QString badgeText() const;

private:
    void refreshBadge();

    DevWorkspaceController* m_controller;
    QWidget* m_content;
    QLabel* m_badge;
};
