#pragma once

#include "db/OpsRows.h"
#include "work/WorkBox.h"
#include "work/WorkSeeds.h"

#include <QColor>

#include <tuple>

class QHBoxLayout;
class WorkBadge;
class WorkRowIconButton;
class WorkText;

// The frame of a review row: a 74 px monospaced label column, two lines of text and, at the right, a badge or review
// buttons; 10 px around and a rule along the bottom. The rows below fill it from one record each and keep it for
// WorkKeyedRows.
class WorkReviewRow : public WorkBox
{
    Q_OBJECT

public:
    QString label() const;
    QString line1() const;
    QString line2() const;
    // The badge's text while the row shows a badge; empty while it shows buttons.
    QString badgeText() const;
    QColor badgeColor() const;
    // The buttons shown, by symbol name ("checkmark", "xmark", "checkmark.circle").
    QList<WorkRowIconButton*> buttons() const;

protected:
    WorkReviewRow(int line1Lines, int line2Lines, int spacing, QWidget* parent);

    void setTexts(const QString& label, const QString& line1, const QString& line2);
    void setLine2Lines(int lines);
    void showBadge(const QString& text, const QColor& color);
    // Removes any badge and buttons, then adds a button per (symbol, colour, help).
    QList<WorkRowIconButton*> showButtons(const QList<std::tuple<QString, QColor, QString>>& buttons);

private:
    void clearTrailing();

    WorkText* m_label;
    WorkText* m_line1;
    WorkText* m_line2;
    QHBoxLayout* m_trailing;
    WorkBadge* m_badge = nullptr;
    QList<WorkRowIconButton*> m_buttons;
};

// An ops ask: its urgency, the question, and where it waits or how it was answered; an "open" or "answered" badge.
class WorkAskRow final : public WorkReviewRow
{
    Q_OBJECT

public:
    WorkAskRow(const OpsAskRow& ask, const QColor& accent, QWidget* parent = nullptr);
    const OpsAskRow& seed() const { return m_ask; }
    void setSeed(const OpsAskRow& ask);

private:
    OpsAskRow m_ask;
    QColor m_accent;
};

// A decision: its risk, title and status with the proposal; approve and reject while proposed, else its status.
class WorkDecisionReviewRow final : public WorkReviewRow
{
    Q_OBJECT

public:
    WorkDecisionReviewRow(const WorkDecisionSeed& decision, const QColor& accent, QWidget* parent = nullptr);
    const WorkDecisionSeed& seed() const { return m_decision; }
    void setSeed(const WorkDecisionSeed& decision);

signals:
    void statusRequested(const WorkDecisionSeed& decision, const QString& status);

private:
    WorkDecisionSeed m_decision;
    QColor m_accent;
    bool m_proposed = false;
};

// A work item: its priority, title and status; mark done until it is done, then a green "done".
class WorkItemReviewRow final : public WorkReviewRow
{
    Q_OBJECT

public:
    WorkItemReviewRow(const WorkItemSeed& item, const QColor& accent, QWidget* parent = nullptr);
    const WorkItemSeed& seed() const { return m_item; }
    void setSeed(const WorkItemSeed& item);

signals:
    void doneRequested(const WorkItemSeed& item);

private:
    WorkItemSeed m_item;
    bool m_done = false;
    bool m_shown = false;
};

// A memory proposal: its kind, body and status with the source; approve and reject while proposed.
class WorkMemoryReviewRow final : public WorkReviewRow
{
    Q_OBJECT

public:
    WorkMemoryReviewRow(const WorkMemorySeed& memory, const QColor& accent, QWidget* parent = nullptr);
    const WorkMemorySeed& seed() const { return m_memory; }
    void setSeed(const WorkMemorySeed& memory);

signals:
    void statusRequested(const WorkMemorySeed& memory, const QString& status);

private:
    WorkMemorySeed m_memory;
    QColor m_accent;
    bool m_proposed = false;
};
