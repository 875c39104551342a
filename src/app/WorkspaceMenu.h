#pragma once

#include <QMenu>
#include <QString>

class QLineEdit;
class QWidgetAction;
class WebSync;

// The account menu's "Workspace" submenu. Its entries are made when it opens, not with the account menu, and at
// most shownLimit of them: a directory of many workspaces gets a search field on top that picks which ones are shown.
class WorkspaceMenu final : public QMenu
{
    Q_OBJECT

public:
    static constexpr int shownLimit = 40;

    WorkspaceMenu(WebSync* webSync, QWidget* parent);

    // Shows the workspaces whose title contains the text (any case); the empty text shows the first ones.
    void setFilter(const QString& text);
    QLineEdit* searchField() const { return m_search; }

private:
    void fill();

    WebSync* m_webSync;
    QString m_filter;
    QLineEdit* m_search = nullptr;
    QWidgetAction* m_searchAction = nullptr;
};
