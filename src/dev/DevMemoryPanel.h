#pragma once

#include "db/WorkRows.h"
#include "dev/DevTabPanel.h"

#include <QList>

#include <optional>

class QAbstractButton;
class QPlainTextEdit;

// The Memory tab: the three tiles, the draft editor with its Propose and template buttons, the approved entries and
// the review queue, whose proposed entries carry an Approve button. The lists are drawn anew only when the loaded
// rows change; the editor follows the draft in the state.
class DevMemoryPanel final : public DevTabPanel
{
    Q_OBJECT

public:
    explicit DevMemoryPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    PillButton* proposeButton() const { return m_propose; }
    // The Approve button of an entry, if it has one.
    QAbstractButton* approveButton(const QString& memoryId) const;
    // The ids of the entries in a group ("Approved Knowledge" or "Review Queue"), or its empty text.
    QStringList groupEntries(const QString& title) const;
    bool emptyHelpShown() const;

private:
    void refresh() override;
    void rebuild();
    QWidget* makeGroup(const QString& title, const QList<WorkMemoryRecord>& items);

    QPlainTextEdit* m_editor;
    PillButton* m_propose;
    PillButton* m_terminalMemory;
    QVBoxLayout* m_groups;
    std::optional<QList<WorkMemoryRecord>> m_shownRows;
};
