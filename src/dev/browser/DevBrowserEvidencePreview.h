#pragma once

#include "base/CoalescedCall.h"

#include <QWidget>

class DevBrowserThumbnail;
class DevWorkspaceController;
class QLabel;
class QVBoxLayout;

// What a capture would hold right now: the page's thumbnail, its address, the problem counts and the last saved
// capture, then the two newest console and the two newest network problems. Read-only; follows the controller and
// its browser as they change.
class DevBrowserEvidencePreview final : public QWidget
{
    Q_OBJECT

public:
    explicit DevBrowserEvidencePreview(DevWorkspaceController* controller, QWidget* parent = nullptr);

    QString readiness() const;
    // "URL", "Console", "Network", "Saved" as shown.
    QString value(const QString& label) const;
    // The problem rows as "title detail", newest first; empty with the no-problems sentence.
    QStringList problemRows() const;
    bool showsFrame() const;

private:
    void refresh();

    DevWorkspaceController* m_controller;
    QLabel* m_readiness;
    DevBrowserThumbnail* m_thumbnail;
    QList<QLabel*> m_values;
    QWidget* m_problems;
    QVBoxLayout* m_problemRows;
    QLabel* m_noProblems;
    // The browser reports each console line, request and frame: a burst of them is one redraw.
    CoalescedCall m_browserChanged { this, [this] { refresh(); } };
};
