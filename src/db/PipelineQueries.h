#pragma once

#include "db/PipelineRows.h"

#include <QList>

class LocalDB;

// Summaries of the CRM pipeline over the application's connection. Built where used; holds nothing but the
// connection.
class PipelineQueries final
{
public:
    explicit PipelineQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // The active workspace's deals by trimmed stage ("Unstaged" when blank): the usual stages in pipeline order,
    // then any others alphabetically, each with its deal count and the sum of its free-text values.
    QList<CRMPipelineStageSummary> fetchCRMPipelineStageSummaries();

private:
    LocalDB& m_db;
};
