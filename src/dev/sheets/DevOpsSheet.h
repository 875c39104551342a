#pragma once

#include "base/CoalescedCall.h"

#include <QWidget>

class ClampedText;
class DevSegment;
class DevWorkspaceController;
class PillButton;
class QPlainTextEdit;

// The "Create Ask" or "Create Order" sheet of the selected project: its text, its choice rows, the error line and
// Cancel beside Save. The text and choices are the workspace's drafts and keep their values between showings. Drawn
// again once per turn of the event loop, however many of the workspace's changes arrive in it.
class DevOpsSheet final : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Ask, Order };

    DevOpsSheet(Kind kind, DevWorkspaceController* controller, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    DevSegment* segment(const QString& label) const;
    PillButton* saveButton() const { return m_save; }
    PillButton* cancelButton() const { return m_cancel; }
    QString subtitle() const;
    QString errorText() const;

private:
    void refresh();

    Kind m_kind;
    DevWorkspaceController* m_controller;
    ClampedText* m_subtitle;
    QPlainTextEdit* m_editor;
    QList<DevSegment*> m_segments;
    ClampedText* m_error;
    PillButton* m_cancel;
    PillButton* m_save;
    CoalescedCall m_changed { this, [this] { refresh(); } };
};
