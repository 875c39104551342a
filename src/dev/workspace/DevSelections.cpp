#include "dev/workspace/DevSelections.h"
#include "base/AppPaths.h"
#include "base/OutsideText.h"

#include "terminal/JexTermFactory.h"
#include "terminal/JexTerminalSession.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace DevSelectionsRules {
const QString mac = QStringLiteral("mac");
const QStringList groupOrder
    = { QStringLiteral("Qorv"), QStringLiteral("Clients"), QStringLiteral("Ventures"), QStringLiteral("GTM"),
        QStringLiteral("CX"),   QStringLiteral("Ops"),     QStringLiteral("Other") };
constexpr int unlistedGroup = 99;

bool contains(const QString& text, const QString& marker)
{
    return !marker.isEmpty() && text.contains(marker);
}

int groupPosition(const QString& name)
{
    const qsizetype index = groupOrder.indexOf(name);
    return index < 0 ? unlistedGroup : int(index);
}

bool inScope(const OpsProjectRow& project, TerminalWorkspaceScope scope)
{
    switch (scope) {
    case TerminalWorkspaceScope::All:
        return true;
    case TerminalWorkspaceScope::Local:
        return project.execHost == mac;
    case TerminalWorkspaceScope::Remote:
        return project.execHost != mac;
    case TerminalWorkspaceScope::Asks:
        return project.openAsks > 0;
    }
    return true;
}

bool matchesSearch(const OpsProjectRow& project, const QString& query)
{
    for (const QString* field : { &project.slug, &project.name, &project.category, &project.goal, &project.repoPath }) {
        if (field->toLower().contains(query))
            return true;
    }
    return false;
}

template<class Row, class Keep> QList<Row> keep(const QList<Row>& rows, Keep test)
{
    QList<Row> kept;
    for (const Row& row : rows) {
        if (test(row))
            kept << row;
    }
    return kept;
}
} // namespace DevSelectionsRules

using namespace DevSelectionsRules;

const DevClientMarkers& DevClientMarkers::deployment()
{
    // No client list is configured for this installation: projects are put among "Clients" by their stored group.
    static const DevClientMarkers markers;
    return markers;
}

QList<OpsProjectRow> DevSelections::filteredProjects(const DevWorkspaceState& state, const QStringList& projectTokens)
{
    QList<OpsProjectRow> projects = state.projects;
    if (!projectTokens.isEmpty()) {
        // Tokens are used as given against lower-cased text, and narrow the list only when some project matches.
        QList<OpsProjectRow> matching = keep(projects, [&](const OpsProjectRow& project) {
            const QString text = QStringList { project.slug,     project.name,       project.category, project.goal,
                                               project.repoPath, project.controlDir, project.execHost }
                                     .join(QLatin1Char(' '))
                                     .toLower();
            return std::any_of(projectTokens.begin(), projectTokens.end(),
                               [&](const QString& token) { return text.contains(token); });
        });
        if (!matching.isEmpty())
            projects = std::move(matching);
    }
    projects = keep(projects, [&](const OpsProjectRow& project) { return inScope(project, state.scope); });
    const QString query = state.search.trimmed().toLower();
    if (query.isEmpty())
        return projects;
    return keep(projects, [&](const OpsProjectRow& project) { return matchesSearch(project, query); });
}

QList<DevProjectGroup> DevSelections::groupedProjects(const QList<OpsProjectRow>& projects,
                                                      const DevClientMarkers& markers)
{
    QList<DevProjectGroup> groups;
    for (const OpsProjectRow& project : projects) {
        const QString name = clientName(project, markers);
        auto group
            = std::find_if(groups.begin(), groups.end(), [&](const DevProjectGroup& g) { return g.name == name; });
        if (group == groups.end())
            groups.append({ name, { project } });
        else
            group->projects << project;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const DevProjectGroup& a, const DevProjectGroup& b) {
        const int left = groupPosition(a.name);
        const int right = groupPosition(b.name);
        if (left != right)
            return left < right;
        return a.name < b.name; // code-point order, upper case first
    });
    return groups;
}

QString DevSelections::clientName(const OpsProjectRow& project, const DevClientMarkers& markers)
{
    const QString category = project.category.trimmed();
    if (!category.isEmpty())
        return category;
    const QString slug = project.slug.toLower();
    const QString name = project.name.toLower();
    if (contains(slug, markers.slugCode) || contains(name, markers.name) || contains(slug, markers.eitherName)
        || contains(name, markers.eitherName) || contains(slug, markers.eitherCode)
        || contains(name, markers.eitherCode))
        return QStringLiteral("Clients");
    if (slug.contains(QStringLiteral("pe")) || name.contains(QStringLiteral("prospect")))
        return QStringLiteral("Ventures");
    for (const char* word : { "qorv", "gtm", "outreach", "website" }) {
        if (slug.contains(QLatin1String(word)))
            return QStringLiteral("Qorv");
    }
    return QStringLiteral("Other");
}

const OpsProjectRow* DevSelections::selectedProject(const DevWorkspaceState& state)
{
    if (state.projects.isEmpty())
        return nullptr;
    if (state.selectedProjectId) {
        for (const OpsProjectRow& project : state.projects) {
            if (project.id == *state.selectedProjectId)
                return &project;
        }
    }
    return &state.projects.first();
}

QString DevSelections::projectTitle(const OpsProjectRow& project)
{
    // Any writer of the project table names projects: an override must not reorder the rail ("evil-prod" shown as
    // "dorp-live"), nor a line break split it.
    const QString name = project.name.trimmed();
    if (!name.isEmpty())
        return OutsideText::line(name);
    for (const QString* path : { &project.repoPath, &project.controlDir }) {
        const QString folder = QFileInfo(QDir::cleanPath(path->trimmed())).fileName();
        if (!folder.isEmpty() && folder != QLatin1String("~"))
            return OutsideText::line(folder);
    }
    return OutsideText::line(project.slug.trimmed());
}

QString DevSelections::defaultTerminalDirectory()
{
    return JexTermFactory::resolvedDirectory(std::nullopt);
}

std::optional<QString> DevSelections::existingDirectory(const std::optional<QString>& path)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = AppPaths::expandHome(path->trimmed());
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!QFileInfo(trimmed).isDir())
        return std::nullopt;
    return trimmed;
}

QString DevSelections::shellDirectory(const OpsProjectRow* project)
{
    if (!project)
        return defaultTerminalDirectory();
    if (const auto repo = existingDirectory(project->repoPath))
        return *repo;
    if (const auto control = existingDirectory(project->controlDir))
        return *control;
    return defaultTerminalDirectory();
}

int DevSelections::liveSessionCount(const DevWorkspaceState& state)
{
    const auto live
        = std::count_if(state.tabs.begin(), state.tabs.end(), [](const OpsTabRow& tab) { return tab.isLive; });
    return int(live + state.localSessions.size());
}

QList<JexTerminalSession*> DevSelections::projectLocalSessions(const DevWorkspaceState& state)
{
    const OpsProjectRow* project = selectedProject(state);
    if (!project)
        return state.localSessions;
    return keep(state.localSessions, [&](JexTerminalSession* session) { return session->projectId() == project->id; });
}

QList<JexTerminalSession*> DevSelections::strayLocalSessions(const DevWorkspaceState& state)
{
    return keep(state.localSessions, [&](JexTerminalSession* session) { return isStray(state, session); });
}

QList<JexTerminalSession*> DevSelections::listedLocalSessions(const DevWorkspaceState& state)
{
    return projectLocalSessions(state) + strayLocalSessions(state);
}

bool DevSelections::isStray(const DevWorkspaceState& state, const JexTerminalSession* session)
{
    if (!session || !selectedProject(state))
        return false;
    const std::optional<QString> projectId = session->projectId();
    return !projectId || std::none_of(state.projects.cbegin(), state.projects.cend(), [&](const OpsProjectRow& row) {
        return row.id == *projectId;
    });
}

JexTerminalSession* DevSelections::selectedLocalSession(const DevWorkspaceState& state)
{
    if (state.selectedLocalSessionId) {
        for (JexTerminalSession* session : listedLocalSessions(state)) {
            if (session->id() == *state.selectedLocalSessionId)
                return session;
        }
    }
    // A project without shells of its own shows none: a stray shell is another project's work.
    const QList<JexTerminalSession*> own = projectLocalSessions(state);
    return own.isEmpty() ? nullptr : own.first();
}

JexTerminalSession* DevSelections::filingLocalSession(const DevWorkspaceState& state)
{
    JexTerminalSession* session = selectedLocalSession(state);
    return isStray(state, session) ? nullptr : session;
}

int DevSelections::localSessionCount(const DevWorkspaceState& state, const QString& projectId)
{
    return int(std::count_if(state.localSessions.begin(), state.localSessions.end(),
                             [&](JexTerminalSession* session) { return session->projectId() == projectId; }));
}

QList<OpsTabRow> DevSelections::selectedTabs(const DevWorkspaceState& state)
{
    const OpsProjectRow* project = selectedProject(state);
    if (!project)
        return {};
    return keep(state.tabs, [&](const OpsTabRow& tab) { return tab.projectId == project->id; });
}

QList<OpsUpdateRow> DevSelections::selectedUpdates(const DevWorkspaceState& state)
{
    const OpsProjectRow* project = selectedProject(state);
    if (!project)
        return {};
    return keep(state.updates, [&](const OpsUpdateRow& update) { return update.projectSlug == project->slug; });
}

QList<OpsAskRow> DevSelections::selectedAsks(const DevWorkspaceState& state)
{
    const OpsProjectRow* project = selectedProject(state);
    if (!project)
        return {};
    return keep(state.asks, [&](const OpsAskRow& ask) { return ask.projectSlug == project->slug; });
}

int DevSelections::openAskCount(const DevWorkspaceState& state)
{
    // The loaded list holds the selected project's asks up to its limit; the reader's count is every project's.
    const int loaded = int(std::count_if(state.asks.begin(), state.asks.end(), [](const OpsAskRow& ask) {
        return ask.status.toLower() == QStringLiteral("open");
    }));
    return std::max(loaded, state.openAskTotal);
}

QList<WorkItemRecord> DevSelections::openDevWorkItems(const DevWorkspaceState& state)
{
    return keep(state.devWorkItems, [](const WorkItemRecord& item) { return item.status != QStringLiteral("done"); });
}

int DevSelections::openWorkCount(const DevWorkspaceState& state)
{
    return std::max(state.devCounts.open, int(openDevWorkItems(state).size()));
}

int DevSelections::activeBugCount(const DevWorkspaceState& state)
{
    return std::max(state.devCounts.bugs, int(state.devBugs.size()));
}

int DevSelections::approvedMemoryCount(const DevWorkspaceState& state)
{
    return std::max(state.devCounts.approvedMemory, int(state.devApprovedMemory.size()));
}

int DevSelections::proposedMemoryCount(const DevWorkspaceState& state)
{
    return std::max(state.devCounts.otherMemory, int(state.devOtherMemory.size()));
}

bool DevSelections::terminalTranscriptAvailable(const DevWorkspaceState& state)
{
    JexTerminalSession* session = selectedLocalSession(state);
    return session && !session->transcript().snapshot(160).trimmed().isEmpty();
}
