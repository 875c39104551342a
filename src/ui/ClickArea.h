#pragma once

#include <QWidget>

#include <functional>

// A row or banner whose whole rectangle is one plain button: a release inside it, or Enter or Space while it has the
// keyboard focus, runs the action. Screen readers see a button named by its accessible name, else its tool tip, else
// the texts of the labels it shows.
class ClickArea final : public QWidget
{
public:
    explicit ClickArea(std::function<void()> action, QWidget* parent = nullptr);

    // The labels' texts, joined, for a row whose name is what it shows.
    QString shownText() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_action;
};
