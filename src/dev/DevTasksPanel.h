#pragma once

#include "db/WorkRows.h"
#include "dev/DevTabPanel.h"

#include <QList>

#include <optional>

class QGridLayout;
class QLabel;

// The Tasks tab: the four tiles, the buttons that file tasks and bugs, the four lanes of task cards and the help
// block. Drawn anew only when the loaded items change.
class DevTasksPanel final : public DevTabPanel
{
    Q_OBJECT

public:
    explicit DevTasksPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    QString caption() const;
    // A lane's count and the ids of its cards, "Inbox" to "Review".
    int laneCount(const QString& lane) const;
    QStringList laneCards(const QString& lane) const;

private:
    void refresh() override;
    void rebuild();

    QList<PillButton*> m_fromTerminal;
    QLabel* m_caption;
    QGridLayout* m_lanes;
    QVBoxLayout* m_help;
    std::optional<QList<WorkItemRecord>> m_shownItems;
};
