#pragma once

#include <QWidget>

#include <functional>

// A row or banner of the tray panel whose whole rectangle is one plain button: a release inside it runs the action.
class ClickArea final : public QWidget
{
public:
    explicit ClickArea(std::function<void()> action, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_action;
};
