#pragma once

#include "base/CoalescedCall.h"
#include "work/console/WorkInspectorTab.h"
#include "work/console/WorkSeeds.h"

#include <QWidget>

#include <optional>
#include <utility>

class QAbstractButton;
class QVBoxLayout;
class WorkConsoleController;
class WorkSafetyPanel;

// The console's right-hand column: the module's header, a picker over the four inspector tabs, and the content of
// the selected one: the context's agents, Ops timeline and quick actions; its work items; its evidence; or the safety
// panel. A quick action opens the create sheet pre-filled. The content is built again only when what it shows
// changed, once per turn of the event loop however many changes arrive in it.
class WorkInspector final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkInspector(WorkConsoleController* controller, QWidget* parent = nullptr);

    QList<QAbstractButton*> tabButtons() const { return m_tabButtons; }
    // The titles of the sections shown, in order ("Agents", "Timeline", ...; "SAFETY" for the safety panel).
    QStringList sectionTitles() const;
    // The empty-state titles shown, in order.
    QStringList emptyTitles() const;
    QList<QAbstractButton*> quickActionTiles() const;
    QWidget* content() const { return m_content; }

private:
    struct Shown
    {
        WorkInspectorTab tab = WorkInspectorTab::Team;
        QList<WorkAgentSeed> agents;
        QList<OpsTimelineEvent> timeline;
        QList<std::pair<QString, QString>> quickActions;
        QList<WorkItemSeed> items;
        QList<WorkEvidenceSeed> evidence;
        QList<WorkDecisionSeed> decisions;

        bool operator==(const Shown&) const = default;
    };

    void refresh();
    void build(const Shown& shown);

    WorkConsoleController* m_controller;
    QList<QAbstractButton*> m_tabButtons;
    QVBoxLayout* m_contentLayout;
    QWidget* m_content = nullptr;
    std::optional<Shown> m_shown;
    CoalescedCall m_changed { this, [this] { refresh(); } };
};
