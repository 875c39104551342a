#pragma once

#include "base/Result.h"
#include "dev/kit/DevCardRules.h"
#include "dev/workspace/DevWorkspaceState.h"

#include <QList>
#include <QString>

#include <optional>

class DevWorkspaceController;

// The Memory tab: the counts, the editor that drafts an entry from a template and proposes it, and the approval of
// proposed entries. Nothing is approved without the user's click. GUI thread only.
class DevMemoryTab final
{
public:
    // The owner written with proposed and approved entries: the workspace owner's name.
    static inline const QString owner = QStringLiteral("Remy");

    explicit DevMemoryTab(DevWorkspaceController& controller);

    // Approved, Review and Sources (distinct sources, compared exactly), over every entry of the project.
    static QList<DevSignal> tiles(const DevWorkspaceState& state);
    // The editor's template of a kind ("gotcha", "command", anything else a fact) for a project name ("this
    // project" when there is none) and the compacted folder its commands run in.
    static QString draftTemplate(const QString& kind, const QString& projectName, const QString& compactFolder);
    // "No approved knowledge yet." from "Approved Knowledge".
    static QString emptyGroupText(const QString& title);
    static DevDefinition emptyHelp();

    // Sets the draft's kind and replaces the draft by its template.
    void stageDraft(const QString& kind);
    // Proposes the trimmed draft for the selected project's context; the draft empties and the kind returns to
    // "fact" once it is stored. Nothing without a project or with a blank draft; a proposal that could not be
    // stored keeps the draft and is the failure.
    Result<void> propose();
    // Marks the entry approved by the owner, only from the status its row showed, then refreshes. A write that
    // failed (another program holding the lock) is the failure; an entry decided elsewhere meanwhile is none.
    Result<void> approve(const QString& memoryId, const QString& shownStatus);

private:
    DevWorkspaceController& m_controller;
};
