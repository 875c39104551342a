#pragma once

#include "BenchSmoke.h"

#include <QByteArray>
#include <QString>

// A generated database of the shared work tables as a long-used install of the work console sees them: thousands of
// contexts of module "ops", a hundred thousand items and tens of thousands of evidence rows, decisions, messages and
// asks, with one busy context that holds a fifth of everything. Generated once per file and kept.
struct WorkBenchData
{
    // The module every row belongs to.
    QByteArray module = "ops";
    int contexts = BenchSmoke::scaled(5'000);
    int items = BenchSmoke::scaled(100'000);
    int evidence = BenchSmoke::scaled(20'000);
    int decisions = BenchSmoke::scaled(10'000);
    int messages = BenchSmoke::scaled(50'000);
    int asks = BenchSmoke::scaled(2'000);

    // What a CX work lens reads: 30,000 work items of module "cx" over 500 client contexts, and nothing else.
    static WorkBenchData cxLens()
    {
        WorkBenchData data;
        data.module = "cx";
        data.contexts = BenchSmoke::scaled(500);
        data.items = BenchSmoke::scaled(30'000);
        data.evidence = 0;
        data.decisions = 0;
        data.messages = 0;
        data.asks = 0;
        return data;
    }

    // The context that holds a fifth of the rows; also the most recently updated one.
    static QString busyContextId() { return QStringLiteral("ctx:ops:bench-0"); }
    // An ordinary context with a few rows of each kind.
    static QString quietContextId() { return QStringLiteral("ctx:ops:bench-17"); }

    // Creates the file (schema and rows) unless it already holds them. False on failure.
    bool ensure(const QString& path) const;
};
