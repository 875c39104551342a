#pragma once

#include "ui/ThemeColor.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class MessageBar;
class OpsAskAnswerSheet;
class OpsHomeController;
class OpsHomeCreateSheet;
class QVBoxLayout;
struct OpsAskRow;
struct WorkDecisionRecord;
struct WorkItemRecord;

// The Ops home: a scrolling page with the header and its three create buttons, then Needs Decision (proposed
// decisions with Approve and Reject, open asks with Answer), Active Work (open ops items grouped by process, each
// moved one step with one click) and Pipeline Snapshot (deals and value per stage). Drawn from the controller's
// snapshot; it runs no SQL.
class OpsHomeScreen final : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of `controller`.
    OpsHomeScreen(OpsHomeController* controller, const ThemeColor& accent, QWidget* parent = nullptr);
    ~OpsHomeScreen() override;

    OpsHomeController* controller() const { return m_controller; }
    OpsHomeCreateSheet* createSheet() const;
    OpsAskAnswerSheet* answerSheet() const;
    QWidget* needsDecisionPanel() const { return m_decisions; }
    QWidget* activeWorkPanel() const { return m_work; }
    QWidget* pipelinePanel() const { return m_pipeline; }

signals:
    // An Active Work group's Open: the hub should show this module.
    void moduleRequested(const QString& module);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Rows;

    // Updates the counts and empty texts and keeps the rows in step: only a changed record's row is drawn again.
    void refresh();
    void syncSheets();
    QWidget* decisionRow(const WorkDecisionRecord& decision, QWidget* parent);
    QWidget* askRow(const OpsAskRow& ask, QWidget* parent);
    QWidget* itemRow(const WorkItemRecord& item, QWidget* parent);

    OpsHomeController* m_controller;
    ThemeColor m_accent;
    MessageBar* m_message;
    QWidget* m_decisions;
    QWidget* m_work;
    QWidget* m_pipeline;
    QPointer<OpsHomeCreateSheet> m_createSheet;
    QPointer<OpsAskAnswerSheet> m_answerSheet;
    std::unique_ptr<Rows> m_rows;
};
