#pragma once

#include "work/console/WorkConsoleConfig.h"

#include <QList>
#include <QWidget>

class PillButton;
class QHBoxLayout;
class QToolButton;
class WorkConsoleController;
class WorkText;

// The band over the console's tabs: the selected context's title and subtitle, the "Create" menu of the four create
// flows, and the context's top actions, each opening the create sheet filled in for its kind of work.
class WorkHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkHeader(WorkConsoleController* controller, QWidget* parent = nullptr);

    void refresh();
    QString title() const;
    QString subtitle() const;
    QToolButton* createMenuButton() const { return m_create; }
    const QList<PillButton*>& actionButtons() const { return m_actionButtons; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorkConsoleController* m_controller;
    WorkText* m_title;
    WorkText* m_subtitle;
    QToolButton* m_create;
    QHBoxLayout* m_actions;
    QList<WorkTopAction> m_shownActions;
    QList<PillButton*> m_actionButtons;
};
