#pragma once

#include "base/Result.h"

#include <QString>

#include <optional>

class DevWorkspaceController;
class FolderChooser;

// The project sheet's actions over the workspace's drafts: the repository folder from a chooser or from the shell
// folder of the selected project, and the save that writes the ops project. GUI thread only.
class DevProjectEditor final
{
public:
    explicit DevProjectEditor(DevWorkspaceController& controller);

    // "Mac" for the host "mac", else "Server".
    static QString hostBadge(const QString& host);
    // The trimmed name is what a save needs.
    static bool canSave(const QString& draftName);

    // Asks for a folder, starting at the drafted one (the home folder when none, "~" expanded); a chosen folder
    // becomes the draft.
    void chooseRepoFolder(FolderChooser& chooser);
    // The draft becomes the folder a new shell of the rail's selected project starts in.
    void useCurrentTerminalDirectory();
    // Writes the drafted project (the edited one, else a new one) and its "dev" work context, selects it, closes the
    // sheet and refreshes; an edited slug takes the project's work context along. A slug that another project holds,
    // or a work context other than the project's own, is refused and stores nothing. Nothing for a blank name. Without
    // the project table the sheet just closes; a write that fails keeps the sheet open and is the failure.
    Result<void> save();

private:
    // "the project "<title>"" of a loaded project, else "another project".
    QString projectTitle(const QString& projectId) const;
    // "the work context "<title>" of another project" when a "dev" work context that is not the drafted project's
    // own holds `slug`; none when the slug is free or already the project's.
    std::optional<QString> contextHolding(const QString& slug) const;

    DevWorkspaceController& m_controller;
};
