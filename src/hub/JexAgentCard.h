#pragma once

#include "db/WorkRows.h"

#include <QWidget>

// A card for one registered agent: its status, name, task (or role) and the tool and role it runs with.
class JexAgentCard final : public QWidget
{
    Q_OBJECT

public:
    explicit JexAgentCard(const WorkAgentRecord& agent, QWidget* parent = nullptr);
};
