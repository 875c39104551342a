#include "work/ops/OpsHubController.h"

#include "base/AppNotifications.h"

#include <QSettings>

namespace {
using namespace Qt::StringLiterals;

bool isModule(const QString& id)
{
    for (const OpsHubController::Module& module : OpsHubController::modules()) {
        if (module.id == id)
            return true;
    }
    return false;
}

QString storedModule()
{
    const QVariant stored = QSettings().value(OpsHubController::moduleKey);
    const QString id = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    return isModule(id) ? id : u"home"_s;
}
} // namespace

OpsHubController::OpsHubController(QObject* parent)
    : QObject(parent)
    , m_module(storedModule())
{
    // The hub outlives visits to other areas: a part that stored a module before switching here (the tray, a work
    // item of the GTM or CX lens) names this area, and the hub shows what it stored.
    connect(AppNotifications::instance(), &AppNotifications::posted, this,
            [this](const QString& name, const QVariant& object) {
                if (name != NotificationName::openWorkConsole || object != QVariant(u"ops"_s))
                    return;
                if (const QString stored = storedModule(); stored != m_module) {
                    m_module = stored;
                    emit moduleChanged(stored);
                }
            });
}

const QList<OpsHubController::Module>& OpsHubController::modules()
{
    static const QList<Module> table {
        { u"home"_s, u"square.grid.2x2"_s, u"Home"_s, u"Ops control overview"_s },
        { u"finance"_s, u"dollarsign.circle"_s, u"Finance"_s, u"Invoice and billing approvals"_s },
        { u"hiring"_s, u"person.crop.rectangle.stack"_s, u"Hiring"_s, u"Candidate work and screens"_s },
        { u"terminalChat"_s, u"terminal"_s, u"Terminal Chat"_s, u"Context-linked terminal and agents"_s },
        { u"approvals"_s, u"checkmark.seal"_s, u"Approvals"_s, u"Risky actions and decisions"_s },
        { u"evidence"_s, u"doc.viewfinder"_s, u"Evidence"_s, u"Receipts, files, and proof"_s },
    };
    return table;
}

void OpsHubController::setModule(const QString& module)
{
    if (module == m_module)
        return;
    m_module = module;
    QSettings().setValue(moduleKey, module);
    emit moduleChanged(module);
}

std::optional<WorkConsoleTab> OpsHubController::consoleTab(const QString& module)
{
    if (module == u"hiring"_s)
        return WorkConsoleTab::Hiring;
    if (module == u"terminalChat"_s)
        return WorkConsoleTab::TerminalChat;
    if (module == u"approvals"_s)
        return WorkConsoleTab::Approvals;
    if (module == u"evidence"_s)
        return WorkConsoleTab::Evidence;
    return std::nullopt;
}
