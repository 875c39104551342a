#pragma once

#include "db/DevRows.h"

#include <QWidget>

#include <memory>
#include <optional>

class DevWorkspaceController;
class MessageBar;
class PillButton;
class ClampedText;
class QVBoxLayout;
template<class Record> class RecordRows;

// The Living SRS tab: the project's document as text blocks (or a line saying there is none), then "Create SRS",
// primary while there is no document, and "Propose Decision". A block is drawn again only when its text changed.
class DevSrsPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevSrsPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);
    ~DevSrsPanel() override;

    PillButton* createButton() const { return m_create; }
    PillButton* proposeButton() const { return m_propose; }
    // The shown blocks as "TITLE|text", or the empty line alone.
    QStringList shownTexts() const;
    QList<QWidget*> blockWidgets() const;
    QString errorText() const;

private:
    void refresh();

    DevWorkspaceController* m_controller;
    QVBoxLayout* m_document;
    ClampedText* m_empty;
    std::unique_ptr<RecordRows<QPair<QString, QString>>> m_blocks;
    PillButton* m_create;
    PillButton* m_propose;
    MessageBar* m_error;
    bool m_drawn = false;
    std::optional<DevSRSRow> m_shown;
};
