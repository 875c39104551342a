#pragma once

#include <QWidget>

#include <memory>

class ClampedText;
class DevSegment;
class DevTextField;
class DevWorkspaceController;
class FolderChooser;
class MessageBar;
class PillButton;
class QPlainTextEdit;
class QSpinBox;

// The "Add Project" / "Edit Project" sheet: every control writes its draft at once; Save writes the project. A
// write that fails keeps the sheet open with the database's message.
class DevProjectSheet final : public QWidget
{
    Q_OBJECT

public:
    // Without a chooser the toolkit's folder dialog asks.
    explicit DevProjectSheet(DevWorkspaceController* controller, QWidget* parent = nullptr,
                             FolderChooser* chooser = nullptr);
    ~DevProjectSheet() override;

    DevTextField* field(const QString& label) const;
    DevSegment* segment(const QString& label) const;
    QPlainTextEdit* goalEditor() const { return m_goal; }
    QSpinBox* priority() const { return m_priority; }
    PillButton* saveButton() const { return m_save; }
    PillButton* cancelButton() const { return m_cancel; }
    PillButton* chooseButton() const { return m_choose; }
    PillButton* scopeButton() const { return m_scope; }
    QString title() const;
    QString badge() const;
    QString errorText() const;

private:
    void refresh();

    DevWorkspaceController* m_controller;
    std::unique_ptr<FolderChooser> m_ownChooser;
    FolderChooser* m_chooser;
    ClampedText* m_title;
    ClampedText* m_badge;
    QList<DevTextField*> m_fields;
    QList<DevSegment*> m_segments;
    QPlainTextEdit* m_goal;
    DevTextField* m_repo;
    PillButton* m_choose;
    PillButton* m_scope;
    QSpinBox* m_priority;
    MessageBar* m_error;
    PillButton* m_cancel;
    PillButton* m_save;
};
