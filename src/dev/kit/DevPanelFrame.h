#pragma once

#include <QWidget>

class ClampedText;
class DevWorkspaceController;
class QScrollArea;

// The frame of every workspace tab but Terminal: a vertical scroll area holding a header (title, subtitle and a
// capsule with the selected project's name, or "No project") above the panel's content.
class DevPanelFrame final : public QWidget
{
    Q_OBJECT

public:
    DevPanelFrame(DevWorkspaceController* controller, const QString& title, const QString& subtitle, QWidget* content,
                  QWidget* parent = nullptr);

    // The widest the project badge grows; a longer name is cut with an ellipsis.
    static constexpr int badgeMaximumWidth = 260;

    QWidget* content() const { return m_content; }
    QString badgeText() const;
    ClampedText* badge() const { return m_badge; }

private:
    void refreshBadge();

    static constexpr int capsulePadding = 8;

    DevWorkspaceController* m_controller;
    QWidget* m_content;
    QWidget* m_capsule;
    ClampedText* m_badge;
};
