#pragma once

#include "work/console/WorkConsoleTab.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The Ops area's module rail: which of its six modules is shown, remembered under "qorv.ops.module" so that the hub
// comes back on it and other screens can choose it before they switch to the Ops area.
class OpsHubController final : public QObject
{
    Q_OBJECT

public:
    struct Module
    {
        QString id;
        QString icon;
        QString name;
        QString desc;
    };

    static inline const QString moduleKey = QStringLiteral("qorv.ops.module");

    // Reads the stored module; a missing or unknown one (compared exactly) shows Home. Writes nothing. Reads it again
    // when "qorv.openWorkConsole" names the Ops area ("ops").
    explicit OpsHubController(QObject* parent = nullptr);

    static const QList<Module>& modules();
    const QString& module() const { return m_module; }
    // Shows another module and stores its id; the module already shown changes and writes nothing.
    void setModule(const QString& module);
    // The work console tab a module opens on: hiring, terminal chat, approvals and evidence; none for the others.
    static std::optional<WorkConsoleTab> consoleTab(const QString& module);

signals:
    void moduleChanged(const QString& module);

private:
    QString m_module;
};
