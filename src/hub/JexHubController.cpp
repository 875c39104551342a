#include "hub/JexHubController.h"

#include "base/AppNotifications.h"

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

QString storedModule()
{
    const QString stored = QSettings().value(JexHubController::moduleKey, QStringLiteral("terminal")).toString();
    return isModule(stored) ? stored : QStringLiteral("terminal");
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
    , m_module(storedModule())
{
    // The hub outlives visits to other areas: a part that stored a module before switching here (the tray's Work
    // Console) names this area, and the hub shows what it stored.
    connect(AppNotifications::instance(), &AppNotifications::posted, this,
            [this](const QString& name, const QVariant& object) {
                if (name != NotificationName::openWorkConsole || object != QVariant(QStringLiteral("jex")))
                    return;
                if (const QString stored = storedModule(); stored != m_module) {
                    m_module = stored;
                    emit moduleChanged(stored);
                }
            });
}

void JexHubController::setModule(const QString& module)
{
    if (module == m_module || !isModule(module))
        return;
    m_module = module;
    QSettings().setValue(moduleKey, module);
    emit moduleChanged(module);
}
