#pragma once

#include "work/console/WorkSeeds.h"

#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class WorkChipButton;
class WorkConsoleController;

// The top row of the Terminal Chat tab's terminal column: a chip per recorded work session (the first one drawn
// active; they do nothing), a chip per local shell of the console (pressing one shows it), then "Prepare Agent"
// (the first agent of the context; disabled without agents) and "+ New Shell". The chips scroll sideways when there
// are more than fit; the two buttons stay whole at the end.
class WorkSessionStrip final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkSessionStrip(WorkConsoleController* controller, QWidget* parent = nullptr);

    QList<WorkChipButton*> recordedChips() const { return m_recorded; }
    QList<WorkChipButton*> localChips() const { return m_local; }
    WorkChipButton* prepareButton() const { return m_prepare; }
    WorkChipButton* newShellButton() const { return m_newShell; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Caps each chip's width at the strip's visible width.
    void fitChips();

    WorkConsoleController* m_controller;
    QHBoxLayout* m_row;
    QScrollArea* m_scroll;
    QHBoxLayout* m_chips;
    QList<WorkSessionSeed> m_shownSessions;
    QList<WorkChipButton*> m_recorded;
    QList<WorkChipButton*> m_local;
    WorkChipButton* m_prepare;
    WorkChipButton* m_newShell;
};
