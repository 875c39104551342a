#pragma once

#include "work/console/WorkSeeds.h"

#include <QWidget>

class QHBoxLayout;
class WorkChipButton;
class WorkConsoleController;

// The bar under every tab of the console: the recorded work sessions of the context with their tool and status
// (they do nothing), and "Open Terminal Chat".
class WorkBottomSessionBar final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkBottomSessionBar(WorkConsoleController* controller, QWidget* parent = nullptr);

    // title|tool · status of each session chip.
    QStringList chipTexts() const;
    WorkChipButton* openButton() const { return m_open; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    WorkConsoleController* m_controller;
    QHBoxLayout* m_row;
    QList<WorkSessionSeed> m_shown;
    QList<QWidget*> m_chips;
    WorkChipButton* m_open;
};
