#pragma once

#include "ui/KeyedRows.h"
#include "work/console/WorkSeeds.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QVBoxLayout;
class WorkBadge;
class WorkBubble;
class EmptyState;
class WorkInboxRow;
class WorkText;

// The Inbox tab: the context's messages as a list (the first one drawn as the selected one) beside the same messages
// as chat bubbles, under a footer whose only control, "Queue Draft", asks for a reply draft through
// queueDraftRequested. Nothing is sent from here.
class WorkInboxSurface final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkInboxSurface(const QColor& accent, QWidget* parent = nullptr);
    ~WorkInboxSurface() override;

    // The count shows `total` when the messages are the newest of more, else their number.
    void setMessages(const QList<WorkChatSeed>& messages, std::optional<int> total = std::nullopt);

    QString threadTitle() const;
    QString countText() const;
    QAbstractButton* queueDraftButton() const { return m_queueDraft; }
    const QList<WorkInboxRow*>& listRows() const;
    const QList<WorkBubble*>& bubbles() const;
    bool showsEmptyList() const;
    bool showsEmptyThread() const;

signals:
    void queueDraftRequested();

private:
    QColor m_accent;
    QVBoxLayout* m_listLayout;
    QVBoxLayout* m_threadLayout;
    EmptyState* m_listEmpty;
    QWidget* m_listEmptyBox;
    EmptyState* m_threadEmpty;
    WorkText* m_threadTitle;
    WorkBadge* m_count;
    QAbstractButton* m_queueDraft;
    std::unique_ptr<KeyedRows<WorkChatSeed, WorkInboxRow>> m_rows;
    std::unique_ptr<KeyedRows<WorkChatSeed, WorkBubble>> m_bubbles;
};
