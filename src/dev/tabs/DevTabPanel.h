#pragma once

#include "dev/kit/DevCardRules.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <initializer_list>
#include <memory>

class DevWorkspaceController;
class MessageBar;
class PillButton;
class QBoxLayout;
class QVBoxLayout;
template<class Record> class RecordBlock;

// What the Tasks, Memory and Team tabs share: a column that starts with their tiles, pill buttons found by their
// caption, a message bar for what an action could not do, and a redraw on the controller's changes and on a timer
// for what changes without a signal (shell output, ages) while the panel is on screen.
class DevTabPanel : public QWidget
{
    Q_OBJECT

public:
    PillButton* button(const QString& caption) const;
    QString errorText() const;

protected:
    DevTabPanel(DevWorkspaceController* controller, QWidget* parent);
    ~DevTabPanel() override;

    // A pill at the end of `row`, kept for button().
    PillButton* addPill(QBoxLayout* row, const char* text, const char* symbol, bool primary = false);
    // The message bar, for the panel to place in its column.
    MessageBar* errorBar() const { return m_error; }
    void showError(const QString& error);
    // The tiles in `columns` columns, drawn again only when they changed.
    void showTiles(const QList<DevSignal>& tiles, int columns);
    // Redraws now, after each of the controller's signals, and every `intervalMs` while on screen.
    void refreshOn(std::initializer_list<void (DevWorkspaceController::*)()> changes, int intervalMs);
    virtual void refresh() = 0;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The child of that name in the newest drawing: those of an earlier one wait hidden for their deletion.
    QWidget* shownChild(const QString& name) const;

    DevWorkspaceController* const m_controller;
    QVBoxLayout* const m_column;

private:
    QVBoxLayout* m_tiles;
    std::unique_ptr<RecordBlock<QList<DevSignal>>> m_tileGrid;
    int m_tileColumns = 1;
    MessageBar* m_error;
    QList<PillButton*> m_buttons;
    // A child, so that the timers of a hidden screen are found among its children.
    QTimer m_recheck { this };
};
