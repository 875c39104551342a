#pragma once

#include "db/OpsRows.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DevWorkspaceController;

// The Create Ask and Create Order sheets' saves over the workspace's drafts. A save keeps the drafts (and an earlier
// error text) and writes its error into the state when the row cannot be stored. GUI thread only.
class DevOpsSheets final
{
public:
    // Starts the assistant's answer to a freshly stored ask; it clears the sheet's busy flag when it ends.
    using AssistantAnswer = std::function<void(const OpsAskRow& ask)>;

    explicit DevOpsSheets(DevWorkspaceController& controller);

    static bool canSaveAsk(bool hasProject, bool busy, const QString& question);
    static bool canSaveOrder(bool hasProject, const QString& body);
    // The order's target tab: the first live tab of the project's tabs for "First live tab", else none.
    static std::optional<QString> orderTargetTab(const QString& target, const QList<OpsTabRow>& projectTabs);

    // Stores the trimmed question for the selected project and refreshes; for the assistant target the sheet stays
    // open and busy while `answer` runs, otherwise it closes. Without `answer` the assistant target keeps the
    // stored ask open and says why.
    void saveAsk(const AssistantAnswer& answer = {});
    // Stores the trimmed order for the project or its first live tab, closes the sheet and refreshes.
    void saveOrder();

private:
    DevWorkspaceController& m_controller;
};
