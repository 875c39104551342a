#include "app/WorkspaceMenu.h"

#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QAction>
#include <QLineEdit>
#include <QWidgetAction>

namespace {
QString entryTitle(const WorkspaceRow& row)
{
    return row.orgName + QStringLiteral(" \u00B7 ") + row.workspaceName;
}
} // namespace

WorkspaceMenu::WorkspaceMenu(WebSync* webSync, QWidget* parent)
    : QMenu(QStringLiteral("Workspace"), parent)
    , m_webSync(webSync)
{
    connect(this, &QMenu::aboutToShow, this, &WorkspaceMenu::fill);
}

void WorkspaceMenu::setFilter(const QString& text)
{
    m_filter = text;
    fill();
}

void WorkspaceMenu::fill()
{
    // The search field stays across fills, so typing in it keeps its focus.
    for (QAction* action : actions()) {
        if (action != m_searchAction) {
            removeAction(action);
            action->deleteLater();
        }
    }
    const QList<WorkspaceRow>& rows = m_webSync->workspaces();
    const bool searchable = rows.size() > shownLimit;
    if (searchable && !m_searchAction) {
        m_search = new QLineEdit(this);
        m_search->setPlaceholderText(QStringLiteral("Search workspaces"));
        m_search->setClearButtonEnabled(true);
        connect(m_search, &QLineEdit::textChanged, this, &WorkspaceMenu::setFilter);
        m_searchAction = new QWidgetAction(this);
        m_searchAction->setDefaultWidget(m_search);
        addAction(m_searchAction);
    }
    if (m_searchAction)
        m_searchAction->setVisible(searchable);

    const QIcon check
        = Icon::icon(QStringLiteral("checkmark"), QorvTheme::foreground().resolve(QorvTheme::appearanceOf(this)));
    const QString selected = m_webSync->selectedWorkspaceId();
    int shown = 0;
    for (const WorkspaceRow& row : rows) {
        const QString title = entryTitle(row);
        if (!m_filter.isEmpty() && !title.contains(m_filter, Qt::CaseInsensitive))
            continue;
        if (++shown > shownLimit)
            break;
        QAction* entry = addAction(title);
        if (row.workspaceId == selected)
            entry->setIcon(check);
        const QString id = row.workspaceId;
        connect(entry, &QAction::triggered, m_webSync, [webSync = m_webSync, id] { webSync->selectWorkspace(id); });
    }
}
