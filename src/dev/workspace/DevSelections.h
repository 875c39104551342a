#pragma once

#include "dev/workspace/DevWorkspaceState.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A client group of the rail and its projects, in the rail's order.
struct DevProjectGroup
{
    QString name;
    QList<OpsProjectRow> projects;

    bool operator==(const DevProjectGroup&) const = default;
};

// The words that put a project without a stored group among "Clients": names and short codes of the owner's
// clients, which belong to the deployment. An empty marker marks nothing.
struct DevClientMarkers
{
    QString slugCode; // found in the slug
    QString name; // found in the name
    QString eitherName; // found in the slug or the name
    QString eitherCode; // found in the slug or the name

    // The markers of this installation.
    static const DevClientMarkers& deployment();
};

// What the workspace's panels show, derived from its state: which projects the rail lists and in which groups,
// which project, shell, tabs, updates and asks count as selected, the work items and memory each panel shows, and
// the folders shells start in. Pure functions of the state (the two folder helpers also look at the file system);
// every list keeps the order of its source.
class DevSelections final
{
public:
    DevSelections() = delete;

    // The context's tokens (only when one of them matches some project), then the scope, then the search text.
    static QList<OpsProjectRow> filteredProjects(const DevWorkspaceState& state, const QStringList& projectTokens);
    // The projects split by clientName, groups in the fixed order "Qorv", "Clients", "Ventures", "GTM", "CX", "Ops",
    // "Other", then any other group by code point.
    static QList<DevProjectGroup> groupedProjects(const QList<OpsProjectRow>& projects,
                                                  const DevClientMarkers& markers = DevClientMarkers::deployment());
    // The stored group (trimmed) when there is one; else a group guessed from the slug and the name.
    static QString clientName(const OpsProjectRow& project,
                              const DevClientMarkers& markers = DevClientMarkers::deployment());

    // The name, trimmed, as one plain line; a project stored without one goes by the last folder of its repository
    // path, else of its control folder (as stored, whether or not it exists), else by its slug.
    static QString projectTitle(const OpsProjectRow& project);
    // The project named by selectedProjectId, else the first project, of the whole list (the filters may hide it);
    // none only without projects. Points into state.projects.
    static const OpsProjectRow* selectedProject(const DevWorkspaceState& state);
    // "~/qorv" when anything exists there, else the home folder.
    static QString defaultTerminalDirectory();
    // The trimmed path, "~" expanded, when it names an existing folder.
    static std::optional<QString> existingDirectory(const std::optional<QString>& path);
    // The folder a new shell of the project starts in: its repository, else its control folder, else the default.
    static QString shellDirectory(const OpsProjectRow* project);

    // Live agent tabs of every project plus every open local shell.
    static int liveSessionCount(const DevWorkspaceState& state);
    // The selected project's shells; all without a selected project.
    static QList<JexTerminalSession*> projectLocalSessions(const DevWorkspaceState& state);
    // While a project is selected, the shells of no project in the list (deleted elsewhere, or opened without one).
    // They still run, so the Terminal tab lists them, marked as such, to be shown and closed.
    static QList<JexTerminalSession*> strayLocalSessions(const DevWorkspaceState& state);
    // The project's shells, then the stray ones: what the Terminal tab lists.
    static QList<JexTerminalSession*> listedLocalSessions(const DevWorkspaceState& state);
    static bool isStray(const DevWorkspaceState& state, const JexTerminalSession* session);
    // The chosen shell when the Terminal tab lists it, else the project's first shell: a stray shell only when chosen.
    static JexTerminalSession* selectedLocalSession(const DevWorkspaceState& state);
    // The selected shell unless it is stray: what the workspace quotes and files under the selected project.
    static JexTerminalSession* filingLocalSession(const DevWorkspaceState& state);
    // The shells opened for this project.
    static int localSessionCount(const DevWorkspaceState& state, const QString& projectId);

    // The selected project's tabs (by project id), updates and asks (by slug); empty without a project.
    static QList<OpsTabRow> selectedTabs(const DevWorkspaceState& state);
    static QList<OpsUpdateRow> selectedUpdates(const DevWorkspaceState& state);
    static QList<OpsAskRow> selectedAsks(const DevWorkspaceState& state);
    // The asks of every project whose status, lower-cased, is "open"; past the loaded list's limit, the reader's count.
    static int openAskCount(const DevWorkspaceState& state);

    // Only the exact status "done" closes an item here: the open ones among the loaded items, which come first.
    static QList<WorkItemRecord> openDevWorkItems(const DevWorkspaceState& state);
    // The lists read for what they show (DevWorkspaceState): the open bugs, the approved memory and the rest.
    static const QList<WorkItemRecord>& bugWorkItems(const DevWorkspaceState& state) { return state.devBugs; }
    static const QList<WorkMemoryRecord>& approvedMemoryItems(const DevWorkspaceState& state)
    {
        return state.devApprovedMemory;
    }
    static const QList<WorkMemoryRecord>& proposedMemoryItems(const DevWorkspaceState& state)
    {
        return state.devOtherMemory;
    }
    // The figures over every row of the project (DevWorkCounts), never fewer than the loaded lists hold.
    static int openWorkCount(const DevWorkspaceState& state);
    static int activeBugCount(const DevWorkspaceState& state);
    static int approvedMemoryCount(const DevWorkspaceState& state);
    static int proposedMemoryCount(const DevWorkspaceState& state);
    // The selected shell has output to quote. Masking secrets replaces them by marks and never empties a text, so
    // the unmasked snapshot decides.
    static bool terminalTranscriptAvailable(const DevWorkspaceState& state);
};
