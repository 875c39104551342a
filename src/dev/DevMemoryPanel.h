#pragma once

#include "db/WorkRows.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <optional>

class DevWorkspaceController;
class QAbstractButton;
class MessageBar;
class PillButton;
class QPlainTextEdit;
class QVBoxLayout;

// The Memory tab: the three tiles, the draft editor with its Propose and template buttons, the approved entries and
// the review queue, whose proposed entries carry an Approve button. The lists are drawn anew only when the loaded
// rows change; the editor follows the draft in the state.
class DevMemoryPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevMemoryPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    PillButton* button(const QString& caption) const;
    PillButton* proposeButton() const { return m_propose; }
    // The Approve button of an entry, if it has one.
    QAbstractButton* approveButton(const QString& memoryId) const;
    // The ids of the entries in a group ("Approved Knowledge" or "Review Queue"), or its empty text.
    QStringList groupEntries(const QString& title) const;
    bool emptyHelpShown() const;
    QString errorText() const;

private:
    QWidget* shownChild(const QString& name) const;
    void refresh();
    void rebuild();
    QWidget* makeGroup(const QString& title, const QList<WorkMemoryRecord>& items);

    DevWorkspaceController* m_controller;
    QVBoxLayout* m_tiles;
    QPlainTextEdit* m_editor;
    PillButton* m_propose;
    QList<PillButton*> m_buttons;
    MessageBar* m_error;
    QVBoxLayout* m_groups;
    std::optional<QList<WorkMemoryRecord>> m_shownRows;
    QTimer m_transcriptCheck;
};
