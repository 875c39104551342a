#pragma once

#include "base/Result.h"
#include "db/DevRows.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class DevWorkspaceController;

// The Living SRS tab: the selected project's requirements document as titled text blocks, and its two buttons.
// GUI thread only.
class DevSrsTab final
{
public:
    explicit DevSrsTab(DevWorkspaceController& controller);

    // Overview, Requirements, Modules, Acceptance and Open Questions as (title, text) in that order; empty without a
    // document. Users, flows and constraints are not shown.
    static QList<QPair<QString, QString>> blocks(const std::optional<DevSRSRow>& srs);

    // Writes the default document when the selected project has none, then refreshes; nothing without a project.
    Result<void> createSrs();
    // Records a proposed decision to adopt the workspace's default workflow for the selected project, stamps its
    // context and refreshes; nothing without a project, only the refresh without the work_decision table.
    Result<void> proposeDecision();

private:
    DevWorkspaceController& m_controller;
};
