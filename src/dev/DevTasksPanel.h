#pragma once

#include "db/WorkRows.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class DevWorkspaceController;
class MessageBar;
class PillButton;
class QGridLayout;
class QLabel;
class QVBoxLayout;

// The Tasks tab: the four tiles, the buttons that file tasks and bugs, the four lanes of task cards and the help
// block. Drawn anew only when the loaded items change.
class DevTasksPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevTasksPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    PillButton* button(const QString& caption) const;
    QString caption() const;
    QString errorText() const;
    // A lane's count and the ids of its cards, "Inbox" to "Review".
    int laneCount(const QString& lane) const;
    QStringList laneCards(const QString& lane) const;

private:
    QWidget* shownLane(const QString& lane) const;
    void refresh();
    void rebuild();
    void showResult(const QString& error);

    DevWorkspaceController* m_controller;
    QVBoxLayout* m_tiles;
    QList<PillButton*> m_buttons;
    QLabel* m_caption;
    MessageBar* m_error;
    QGridLayout* m_lanes;
    QVBoxLayout* m_help;
    std::optional<QList<WorkItemRecord>> m_shownItems;
    QTimer m_transcriptCheck;
};
