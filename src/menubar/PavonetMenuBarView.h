#pragma once

#include "menubar/CalendarTabController.h"
#include "menubar/MenuBarStores.h"

#include <QWidget>

class ApprovalsTabController;
class CallStatusSource;
class CalendarSource;
class CallsTabController;
class ContactLinkSheet;
class MenuBarPanelState;
class ProposalController;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

// The content of the tray panel: the five-tab strip and the selected tab, the terminate confirmation and the
// contact link sheet. Each time it is shown it sets its clock, starts the resource monitor and refreshes what the
// tabs read; a 30 s tick moves its clock while it is shown.
class PavonetMenuBarView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int tickIntervalMs = 30000;
    static constexpr int panelWidth = 410;
    static constexpr int contentMaxHeight = 560;

    explicit PavonetMenuBarView(const MenuBarPanelStores& stores, QWidget* parent = nullptr);
    ~PavonetMenuBarView() override;

    QSize sizeHint() const override { return { panelWidth, 600 }; }

    MenuBarPanelState& state() const { return *m_state; }
    // The panel that owns the meeting preparation hands it in; until then the brief buttons stay disabled.
    void setMeetingPrepRunner(CalendarTabController::MeetingPrepRunner runner);
    // The panel's opening: the clock, the monitor and the stores the tabs read.
    void opened();

signals:
    // A work console button asks for the main window, raised and activated.
    void openMainWindowRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* nowPage();
    void showTab();
    void showTerminateConfirmation();
    void showContactSheet();

    MenuBarPanelStores m_stores;
    MenuBarPanelState* m_state;
    CalendarSource* m_calendarSource;
    CallStatusSource* m_callStatus;
    ApprovalsTabController* m_approvals;
    ProposalController* m_proposals;
    CalendarTabController* m_calendar;
    CallsTabController* m_calls;
    QButtonGroup* m_tabButtons;
    QStackedWidget* m_tabs;
    QStackedWidget* m_pages;
    QWidget* m_confirmation;
    QLabel* m_confirmationMessage;
    QPushButton* m_terminateButton;
    ContactLinkSheet* m_contactSheet;
    QTimer* m_tick;
};
