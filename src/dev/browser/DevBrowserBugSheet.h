#pragma once

#include "base/CoalescedCall.h"

#include <QWidget>

class DevWorkspaceController;
class PillButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The "Submit Browser Bug" sheet: title, severity, owner, the evidence preview and the note (the composer's), then
// Cancel and "Create Bug Task". A bug that could not be filed keeps the sheet open with every field and says why.
class DevBrowserBugSheet final : public QWidget
{
    Q_OBJECT

public:
    explicit DevBrowserBugSheet(DevWorkspaceController* controller, QWidget* parent = nullptr);

    QLineEdit* titleField() const { return m_title; }
    QLineEdit* ownerField() const { return m_owner; }
    QPlainTextEdit* noteEditor() const { return m_note; }
    PillButton* severityButton(const QString& value) const;
    PillButton* createButton() const { return m_create; }
    PillButton* cancelButton() const { return m_cancel; }
    QString badgeText() const;
    // Why the last "Create Bug Task" filed nothing; empty when it did or was not pressed.
    QString failureText() const;

private:
    void refresh();

    DevWorkspaceController* m_controller;
    QLabel* m_badge;
    QLineEdit* m_title;
    QList<PillButton*> m_severities;
    QLineEdit* m_owner;
    QPlainTextEdit* m_note;
    QLabel* m_failure;
    PillButton* m_cancel;
    PillButton* m_create;
    // The browser reports each console line, request and frame: a burst of them is one redraw.
    CoalescedCall m_browserChanged { this, [this] { refresh(); } };
};
