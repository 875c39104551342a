#pragma once

#include "dev/workspace/DevWorkspaceEnums.h"

#include <QWidget>

class DevButton;
class DevWorkspaceController;
class QHBoxLayout;

// The workbench's top row: the strip of five tabs with the "More tools" menu of the other four, the live, asks and
// bugs counts (each only while above zero), the Chromium warning while no browser is installed (looked for at each
// refresh), and the attach and new-terminal buttons.
class DevWorkspaceTabBar final : public QWidget
{
    Q_OBJECT

public:
    // The tabs of the strip and of the menu, in their order.
    static const QList<DevWorkspaceTab>& stripTabs();
    static const QList<DevWorkspaceTab>& menuTabs();

    explicit DevWorkspaceTabBar(DevWorkspaceController* controller, QWidget* parent = nullptr);

    DevButton* tabButton(DevWorkspaceTab tab) const;
    DevButton* moreButton() const { return m_more; }
    DevButton* liveChip() const { return m_live; }
    DevButton* asksChip() const { return m_asks; }
    DevButton* bugsChip() const { return m_bugs; }
    DevButton* chromiumChip() const { return m_chromium; }
    DevButton* attachButton() const { return m_attach; }
    DevButton* newTerminalButton() const { return m_newTerminal; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void showMoreMenu();

    DevWorkspaceController* m_controller;
    QWidget* m_strip;
    QList<DevButton*> m_tabButtons;
    DevButton* m_more;
    DevButton* m_live;
    DevButton* m_asks;
    DevButton* m_bugs;
    DevButton* m_chromium;
    DevButton* m_attach;
    DevButton* m_newTerminal;
};
