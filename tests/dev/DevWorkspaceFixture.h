#pragma once

#include "dev/workspace/DevWorkspaceController.h"
#include "dev/workspace/DevWorkspaceReader.h"
#include "doubles/TempDatabase.h"

#include <QString>

#include <memory>
#include <optional>

// A workspace over a temporary database whose writes go to that file. Without `withReads` its refreshes read
// nothing, so the state stays as a test sets it with select(); with it, refreshes read the file on a worker.
struct DevWorkspaceFixture
{
    explicit DevWorkspaceFixture(bool withReads = false, WorkConsoleContext context = WorkConsoleContext::dev())
        : controller(std::move(context),
                     { &t.db(), withReads ? t.path() : QString(), nullptr, nullptr, nullptr, nullptr })
    {
    }

    // A project row stored in the file and selected, with the dev work context `contextId` (stored too) when given.
    // Without one the file has no work_context table, so the project has no context to file its work under.
    void select(const QString& projectId = QStringLiteral("p1"),
                const std::optional<QString>& contextId = QStringLiteral("ctx:dev:app"))
    {
        t.engineExec(QStringLiteral("INSERT OR IGNORE INTO project(id, slug, name, goal, status, priority) "
                                    "VALUES('%1', '%1-slug', 'App %1', '', 'active', 3);")
                         .arg(projectId));
        // The project's dev context: it carries no project's id, so the project takes it up by its slug.
        if (contextId)
            t.engineExec(QStringLiteral("INSERT OR IGNORE INTO work_context(id, module, slug, title, updated_at) "
                                        "VALUES('%1', 'dev', '%2-slug', 'App', '2020-01-01T00:00:00Z');")
                             .arg(*contextId, projectId));
        else
            t.engineExec(QStringLiteral("DROP TABLE IF EXISTS work_context;"));
        DevWorkspaceSnapshot snapshot;
        OpsProjectRow project;
        project.id = projectId;
        project.slug = projectId + QStringLiteral("-slug");
        project.name = QStringLiteral("App ") + projectId;
        snapshot.projects << project;
        snapshot.devProjectId = projectId;
        snapshot.devRows.workContextId = contextId;
        controller.applySnapshot(snapshot, false);
    }

    // The project "App" (p1, slug app, so its dev work context is ctx:dev:app) stored for a refresh to read, with the
    // rows `sql` stores beside it.
    void storeApp(const QString& sql = QString())
    {
        t.engineExec(QStringLiteral("INSERT INTO project(id, slug, name, status, priority) "
                                    "VALUES('p1', 'app', 'App', 'active', 3);")
                     + sql);
    }

    // The state after a refresh that read the project "App" with the rows `sql` stores beside it, as another program
    // wrote them (its dev work context is ctx:dev:app, its module "dev").
    const DevWorkspaceState& refreshedWith(const QString& sql)
    {
        storeApp(sql);
        controller.applySnapshot(DevWorkspaceReader::read(t.db(), false, std::nullopt), false);
        return controller.state();
    }

    std::optional<QString> scalar(const QString& sql) { return t.engineScalar(sql); }

    TempDatabase t;
    DevWorkspaceController controller;
};
