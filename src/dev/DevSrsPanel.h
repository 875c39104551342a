#pragma once

#include "db/DevRows.h"

#include <QWidget>

#include <optional>

class DevWorkspaceController;
class MessageBar;
class PillButton;
class QVBoxLayout;

// The Living SRS tab: the project's document as text blocks (or a line saying there is none), then "Create SRS",
// primary while there is no document, and "Propose Decision".
class DevSrsPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevSrsPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    PillButton* createButton() const { return m_create; }
    PillButton* proposeButton() const { return m_propose; }
    // The shown blocks as "TITLE|text", or the empty line alone.
    QStringList shownTexts() const;
    QString errorText() const;

private:
    void refresh();

    DevWorkspaceController* m_controller;
    QVBoxLayout* m_document;
    PillButton* m_create;
    PillButton* m_propose;
    MessageBar* m_error;
    bool m_drawn = false;
    std::optional<DevSRSRow> m_shown;
};
