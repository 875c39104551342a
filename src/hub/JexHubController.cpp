#include "hub/JexHubController.h"

#include <QSettings>

namespace {
bool isModule(const QString& id)
{
    for (const JexHubController::Module& module : JexHubController::modules()) {
        if (module.id == id)
            return true;
    }
    return false;
}
} // namespace

const QList<JexHubController::Module>& JexHubController::modules()
{
    static const QList<Module> table = {
        { QStringLiteral("terminal"), QStringLiteral("terminal"), QStringLiteral("Terminal") },
        { QStringLiteral("console"), QStringLiteral("rectangle.3.group"), QStringLiteral("Work Console") },
        { QStringLiteral("flows"), QStringLiteral("arrow.triangle.branch"), QStringLiteral("Flows") },
        { QStringLiteral("agents"), QStringLiteral("cpu"), QStringLiteral("Agents") },
        { QStringLiteral("knowledge"), QStringLiteral("books.vertical"), QStringLiteral("Knowledge") },
    };
    return table;
}

JexHubController::JexHubController(QObject* parent)
    : QObject(parent)
{
    const QString stored = QSettings().value(moduleKey, QStringLiteral("terminal")).toString();
    m_module = isModule(stored) ? stored : QStringLiteral("terminal");
}

void JexHubController::setModule(const QString& module)
{
    if (module == m_module || !isModule(module))
        return;
    m_module = module;
    QSettings().setValue(moduleKey, module);
    emit moduleChanged(module);
}
