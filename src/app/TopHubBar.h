#pragma once

#include "app/NavItem.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class EngineManager;
class NavTab;
class ProfileButton;
class QMenu;
class QToolButton;
class SessionStore;
class ShellController;
class WebSync;

// The 30-pixel row above every area screen: the six area tabs with the unread badge, the search-or-ask pill, the
// Settings gear and the account menu. It keeps no state: it writes the shell's selection and reads the stores.
class TopHubBar final : public QWidget
{
    Q_OBJECT

public:
    TopHubBar(ShellController* shell, EngineManager* engine, SessionStore* session, WebSync* webSync,
              QWidget* parent = nullptr);

    // The badge of the Inbox tab: empty for no unread message, the count below 100, else "99+".
    static QString badgeText(int unreadTotal);
    // The first character of the user name, else of the e-mail address, upper-cased; "?" when both are absent.
    static QString profileInitial(const std::optional<QString>& userName, const std::optional<QString>& email);

    NavTab* tab(NavItem item) const { return m_tabs.at(static_cast<int>(item)); }
    QToolButton* gear() const { return m_gear; }
    ProfileButton* accountButton() const { return m_account; }
    // Rebuilds the account menu from the current session and workspaces (as opening it does).
    QMenu* accountMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void rebuildAccountMenu();
    QWidget* makeSearchPill();

    ShellController* m_shell;
    EngineManager* m_engine;
    SessionStore* m_session;
    WebSync* m_webSync;
    QList<NavTab*> m_tabs; // in NavItem order
    QToolButton* m_gear;
    ProfileButton* m_account;
    QMenu* m_menu;
    QPointer<class WorkspaceMenu> m_workspaceMenu;
};
