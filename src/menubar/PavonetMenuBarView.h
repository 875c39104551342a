#pragma once

#include "menubar/CalendarTabController.h"
#include "menubar/MenuBarStores.h"

#include <QWidget>

#include <functional>

class ApprovalsTabController;
class MeetingPrepController;
class NowTabController;
class QCheckBox;
class QToolButton;
class CallStatusSource;
class CalendarSource;
class CallsTabController;
class ContactLinkSheet;
class MenuBarPanelState;
class ProposalController;
class QButtonGroup;
class SegmentedControl;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

// The content of the tray panel: the header (quick capture, open, quit), the dictation row, the next-meeting banner
// on every tab but Now, the five-tab strip and the selected tab, the terminate confirmation and the contact link
// sheet. Each time it is shown it sets its clock, starts the resource monitor and refreshes what the tabs read; a
// 30 s tick moves its clock while it is shown.
class PavonetMenuBarView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int tickIntervalMs = 30000;
    static constexpr int panelWidth = 410;
    static constexpr int contentMaxHeight = 560;

    explicit PavonetMenuBarView(const MenuBarPanelStores& stores, QWidget* parent = nullptr);
    // With the calendar, recorder and dictation the label shares; absent ones are made here.
    PavonetMenuBarView(const MenuBarPanelStores& stores, MenuBarSources sources, QWidget* parent = nullptr);
    ~PavonetMenuBarView() override;

    QSize sizeHint() const override { return { panelWidth, 600 }; }

    // The calendar and recorder sources over the given stores, made for a label and panel that share them.
    static CalendarSource* makeCalendarSource(const MenuBarPanelStores& stores, QObject* parent);
    static CallStatusSource* makeCallStatus(const MenuBarPanelStores& stores, QObject* parent);

    MenuBarPanelState& state() const { return *m_state; }
    // The panel's opening: the clock, the monitor and the stores the tabs read.
    void opened();
    // The quick-capture panel's toggle; the header's button is hidden until one is given.
    void setQuickCapture(std::function<void()> toggle);
    // The header's second line: recording, memory pressure, or unread, to approve and running engines.
    QString headerSubtitle() const;
    NowTabController* nowController() const { return m_nowController; }

signals:
    // A work console button, the header's Open button or a card asks for the main window, raised and activated.
    void openMainWindowRequested();
    // The header's Quit button: the application's shutdown runs from here.
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Up and Down step through the panel's controls (tabs, rows, buttons) as Shift+Tab and Tab do; false when there
    // is none further that way.
    bool stepFocus(bool forward);
    QWidget* header();
    QWidget* dictationRow();
    void scheduleChrome();
    void refreshChrome();
    void showTab();
    void showTerminateConfirmation();
    void showContactSheet();

    MenuBarPanelStores m_stores;
    MenuBarPanelState* m_state;
    MenuBarSources m_sources;
    NowTabController* m_nowController;
    MeetingPrepController* m_prep;
    ApprovalsTabController* m_approvals;
    ProposalController* m_proposals;
    CalendarTabController* m_calendar;
    CallsTabController* m_calls;
    SegmentedControl* m_tabStrip;
    QButtonGroup* m_tabButtons;
    QStackedWidget* m_tabs;
    QStackedWidget* m_pages;
    QWidget* m_confirmation;
    QLabel* m_confirmationMessage;
    QPushButton* m_terminateButton;
    ContactLinkSheet* m_contactSheet;
    QTimer* m_tick;
    QTimer* m_chrome;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_quickCapture = nullptr;
    QCheckBox* m_dictationSwitch = nullptr;
    QWidget* m_dictationIcon = nullptr;
    QLabel* m_dictationDetail = nullptr;
    QWidget* m_bannerSlot = nullptr;
    std::function<void()> m_quickCaptureToggle;
};
