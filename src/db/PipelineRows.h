#pragma once

#include <QString>

// The deals of one pipeline stage: how many, and what they are worth in whole units.
struct CRMPipelineStageSummary
{
    QString stage;
    int dealCount = 0;
    qint64 totalValue = 0;

    bool operator==(const CRMPipelineStageSummary&) const = default;
};
