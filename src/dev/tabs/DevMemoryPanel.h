#pragma once

#include "db/DevRows.h"
#include "db/WorkRows.h"
#include "dev/tabs/DevTabPanel.h"

#include <QList>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QAbstractButton;
class QPlainTextEdit;

// The Memory tab: the three tiles, the draft editor with its Propose and template buttons, the approved entries and
// the review queue, whose proposed entries carry an Approve button. The lists are drawn anew only when the loaded
// rows change, and then only the entries that changed; the editor follows the draft in the state.
class DevMemoryPanel final : public DevTabPanel
{
    Q_OBJECT

public:
    explicit DevMemoryPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);
    ~DevMemoryPanel() override;

    QPlainTextEdit* editor() const { return m_editor; }
    PillButton* proposeButton() const { return m_propose; }
    // The Approve button of an entry, if it has one.
    QAbstractButton* approveButton(const QString& memoryId) const;
    // The ids of the entries in a group ("Approved Knowledge" or "Review Queue"), or its empty text.
    QStringList groupEntries(const QString& title) const;
    bool emptyHelpShown() const;
    // The entries' widgets, both groups in order.
    QList<QWidget*> rowWidgets() const;

private:
    struct Group;

    void refresh() override;
    void rebuild();
    // A template pill: the draft takes the kind's template, and the keyboard goes into it.
    void stageDraft(const QString& kind);
    std::unique_ptr<Group> makeGroup(const QString& title);
    QWidget* memoryRow(const WorkMemoryRecord& memory, QWidget* parent);

    QPlainTextEdit* m_editor;
    PillButton* m_propose;
    PillButton* m_terminalMemory;
    std::vector<std::unique_ptr<Group>> m_groups;
    QWidget* m_emptyHelp;
    // What the last drawing showed: the loaded entries, the approved ones and the rest, and the figures.
    std::optional<std::tuple<QList<WorkMemoryRecord>, QList<WorkMemoryRecord>, QList<WorkMemoryRecord>, DevWorkCounts>>
        m_shown;
};
