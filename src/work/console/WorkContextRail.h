#pragma once

#include "ui/KeyedRows.h"
#include "work/console/WorkSeeds.h"

#include <QWidget>

#include <memory>

class WorkBadge;
class WorkConsoleController;
class WorkContextButton;
class WorkRailSection;

// The group of one kind of context in the rail.
struct WorkRailGroup
{
    QString id; // the group title
    QList<WorkContextSeed> contexts;
    // How many contexts the group has, also past those listed.
    int total = 0;

    bool operator==(const WorkRailGroup&) const = default;
};

// The console's left column: its eyebrow, the context list's title with the live count, the filter chips (labels
// only: the first one is drawn as current and none narrows the list), and the module's contexts grouped by kind,
// newest first. Pressing a context selects it. Sections and buttons are kept by group and context id.
class WorkContextRail final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkContextRail(WorkConsoleController* controller, QWidget* parent = nullptr);
    ~WorkContextRail() override;

    void refresh();
    QString countText() const;
    // Every context button, in the order shown.
    QList<WorkContextButton*> buttons() const;
    // The section titles as shown (capitals) with their counts.
    QList<std::pair<QString, QString>> sectionHeadings() const;

private:
    WorkConsoleController* m_controller;
    WorkBadge* m_count;
    std::unique_ptr<KeyedRows<WorkRailGroup, WorkRailSection>> m_sections;
};
