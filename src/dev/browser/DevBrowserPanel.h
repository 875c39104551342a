#pragma once

#include "base/CoalescedCall.h"

#include <QWidget>

class DevBrowserEvidencePreview;
class DevBrowserViewport;
class DevWorkspaceController;
class PillButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

// The Browser tab: the journey strip, the address row (Open or Go, Reload, Capture, Submit Bug), the live viewport,
// the evidence preview beside the bug note, the action row with the readiness badge, and the project's four newest
// browser sessions. It only lays out; the buttons run DevBrowserTab's actions.
class DevBrowserPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevBrowserPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    QLineEdit* urlField() const { return m_url; }
    QPlainTextEdit* noteEditor() const { return m_note; }
    DevBrowserViewport* viewport() const { return m_viewport; }
    DevBrowserEvidencePreview* preview() const { return m_preview; }
    // A button of the panel by its caption ("Open" or "Go", "Capture", "Submit Bug", "Automated Scan", ...), or the
    // Reload and Clear symbol buttons by "Reload" and "Clear".
    PillButton* button(const QString& caption) const;
    // The five steps as "title|detail|done|active" ("done" and "active" as 0 or 1).
    QStringList journey() const;
    QString statusBadge() const;
    // The URLs of the listed sessions; empty with the header hidden.
    QStringList listedSessions() const;
    bool sessionsHeaderShown() const;

private:
    void refresh();
    void refreshSessions();

    DevWorkspaceController* m_controller;
    QList<QWidget*> m_steps;
    QLineEdit* m_url;
    PillButton* m_openButton;
    PillButton* m_reload;
    PillButton* m_capture;
    PillButton* m_submit;
    DevBrowserViewport* m_viewport;
    DevBrowserEvidencePreview* m_preview;
    QLabel* m_composerProject;
    QPlainTextEdit* m_note;
    PillButton* m_clear;
    QList<PillButton*> m_actions;
    QLabel* m_badge;
    QLabel* m_sessionsHeader;
    QVBoxLayout* m_sessions;
    // The browser reports each console line, request and frame: a burst of them is one redraw.
    CoalescedCall m_browserChanged { this, [this] { refresh(); } };
};
