#pragma once

#include "db/InboxRows.h"
#include "inbox/InboxController.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class AccountStore;
class EngineManager;
class InboxViewButton;
class QMenu;
class QScrollArea;

// The single row of controls above the inbox panes: the house glyph, New message, the work console button, the
// horizontally scrolling strip of list controls (filter chips, Contacts | Messages toggle, scope pills, the account
// switcher, channel icons and the sort toggle) and, while anything is unread, Mark all read. Every control writes
// one field of the controller or calls one of its operations; the bar redraws from the controller's signals.
class InboxTopBar final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 40;

    // The scope pills, in order.
    static const QStringList& scopes();
    // The channel icons, in order: all channels, then WhatsApp, e-mail, LinkedIn and Telegram.
    static const QList<std::optional<QString>>& iconChannels();

    // The controller and the stores outlive the bar.
    InboxTopBar(InboxController* controller, EngineManager* engine, AccountStore* store, QWidget* parent = nullptr);

    InboxViewButton* newMessageButton() const { return m_newMessage; }
    InboxViewButton* workConsoleButton() const { return m_workConsole; }
    InboxViewButton* markAllReadButton() const { return m_markAllRead; }
    InboxViewButton* sortButton() const { return m_sort; }
    InboxViewButton* filterChip(InboxFilter filter) const { return m_chips.value(int(filter)); }
    InboxViewButton* viewSegment(InboxController::ViewMode mode) const { return m_segments.value(int(mode)); }
    InboxViewButton* scopePill(const QString& scope) const { return m_scopes.value(scope); }
    InboxViewButton* channelIcon(const std::optional<QString>& channel) const;
    QWidget* accountSwitcher() const { return m_switcherFrame; }
    InboxViewButton* accountSwitcherButton() const { return m_switcher; }
    // Rebuilds the account switcher's menu (as opening it does) and returns it.
    QMenu* accountMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeStrip();
    void refresh();
    void rebuildAccountMenu();

    InboxController* m_controller;
    EngineManager* m_engine;
    AccountStore* m_store;
    InboxViewButton* m_newMessage;
    InboxViewButton* m_workConsole;
    InboxViewButton* m_markAllRead;
    InboxViewButton* m_sort = nullptr;
    QHash<int, InboxViewButton*> m_chips;
    QHash<int, InboxViewButton*> m_segments;
    QHash<QString, InboxViewButton*> m_scopes;
    QList<InboxViewButton*> m_channelIcons; // in iconChannels() order
    InboxViewButton* m_switcher = nullptr;
    QWidget* m_switcherFrame = nullptr;
    QMenu* m_menu;
    QScrollArea* m_strip = nullptr;
};
