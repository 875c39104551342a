#pragma once

#include "inbox/CommandPaletteView.h"
#include "inbox/ComposeSheet.h"
#include "inbox/InboxServices.h"
#include "inbox/WorkConsoleOverlay.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class AccountStore;
class ApprovalsBarView;
class MessageBar;
class CRMPane;
class ContactListPane;
class DraftDispatcher;
class EngineManager;
class LocalDB;
class InboxController;
class InboxTopBar;
class QStackedWidget;
class WelcomeOnboarding;

// The inbox screen: a card holding the top bar, the pending-approvals bar and the panes (the welcome page while no
// account exists, else the contact list, the conversation and, on a wide enough screen, the contact inspector),
// the layers over it (command palette, work console), the compose sheet and the send confirmation, and the keyboard
// map. It draws the controller's state, follows its signals, and forwards every user act to it.
//
// The conversation pane draws the controller's thread. The inspector is built each time it comes on screen (the
// inspector wanted, a selection, room enough) and discarded with all of its state when it goes; while shown it follows
// the selection and its notes, and notes typed in it go to the controller.
class InboxView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cardInset = 10;
    static constexpr qreal cardRadius = 12;
    static constexpr qreal listShare = 0.27;
    static constexpr int minListWidth = 232;
    static constexpr int maxListWidth = 340;
    // The panes must be wider than this for the inspector to show.
    static constexpr int inspectorThreshold = 980;
    static constexpr int inspectorWidth = 300;

    // The contact list's width for a panes width: 27 %, at least 232 and at most 340.
    static qreal listWidthFor(qreal panesWidth);
    static bool inspectorShownFor(qreal panesWidth, bool showCRM, bool hasSelection);

    // The controller, the database connection and the stores outlive the view.
    InboxView(InboxController* controller, LocalDB* db, EngineManager* engine, AccountStore* store,
              const InboxServices& services, QWidget* parent = nullptr);
    ~InboxView() override;

    // The application's inbox screen: a controller of its own, made the view's child so its state starts over with
    // every visit, whose thread opens links and copies text through the desktop.
    static InboxView* create(LocalDB& db, EngineManager& engine, DraftDispatcher& dispatcher, AccountStore& store,
                             const InboxServices& services, QWidget* parent = nullptr);

    InboxController* controller() const { return m_controller; }

    // The conversation of the selected contact, shown while a listed contact is selected. The view owns it; tests
    // put another widget in its place.
    void setThreadPane(QWidget* pane);
    QWidget* threadPane() const { return m_threadPane; }
    // The contact inspector while it is shown; none otherwise.
    CRMPane* inspector() const { return m_inspector; }
    // The work console shown inside the overlay each time it opens; none leaves the overlay's area empty.
    void setWorkConsoleFactory(std::function<QWidget*(QWidget* parent)> factory);

    InboxTopBar* topBar() const { return m_topBar; }
    ApprovalsBarView* approvalsBar() const { return m_approvalsBar; }
    MessageBar* errorBar() const { return m_errorBar; }
    ContactListPane* listPane() const { return m_listPane; }
    WelcomeOnboarding* welcome() const { return m_welcome; }
    // The centre pane without a selection.
    QWidget* placeholder() const { return m_placeholder; }
    // The layers and sheets while they are shown; null otherwise.
    CommandPaletteView* palette() const { return m_palette; }
    WorkConsoleOverlay* workConsole() const { return m_workConsole; }
    ComposeSheet* composeSheet() const { return m_compose; }
    QMessageBox* confirmation() const { return m_confirmation; }

    bool showsWelcome() const;
    bool showsInspector() const;
    // The area under the bars holding the panes.
    QWidget* panesArea() const { return m_split; }

signals:
    // "qorv.focusComposer" was posted: the conversation's composer should take the keyboard focus.
    void focusComposerRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void installShortcuts();
    void layoutCard();
    void refreshPanes();
    void followSelectionInInspector();
    void catchUpInspector();
    void layoutSplit();
    void refreshPalette();
    void refreshWorkConsole();
    void refreshCompose();
    void refreshConfirmation();

    InboxController* m_controller;
    LocalDB* m_db;
    EngineManager* m_engine;
    AccountStore* m_store;
    InboxServices m_services;
    QWidget* m_card;
    InboxTopBar* m_topBar;
    ApprovalsBarView* m_approvalsBar;
    MessageBar* m_errorBar;
    QStackedWidget* m_panes;
    WelcomeOnboarding* m_welcome;
    QWidget* m_split;
    ContactListPane* m_listPane;
    QStackedWidget* m_threadArea;
    QWidget* m_placeholder;
    QWidget* m_threadPane;
    QWidget* m_inspectorDivider;
    QWidget* m_inspectorSlot;
    CRMPane* m_inspector = nullptr;
    // The inspector still shows the contact the selection left: it takes the new one once the thread has painted it.
    bool m_inspectorBehind = false;
    std::function<QWidget*(QWidget*)> m_workConsoleFactory;
    QPointer<CommandPaletteView> m_palette;
    QPointer<WorkConsoleOverlay> m_workConsole;
    QPointer<ComposeSheet> m_compose;
    QPointer<QMessageBox> m_confirmation;
    bool m_shownOnce = false;
};
