#include "work/console/WorkConsoleConfig.h"

#include <QUuid>

namespace {
using namespace Qt::StringLiterals;
} // namespace

bool WorkConsoleConfig::isOps() const
{
    return moduleKey() == u"ops"_s;
}

WorkConsoleConfig WorkConsoleConfig::ops(WorkConsoleTab defaultTab)
{
    const auto quickAction = [](const QString& title, const QString& subtitle) {
        return WorkQuickActionSeed { QUuid::createUuid().toString(QUuid::WithoutBraces), title, subtitle };
    };
    WorkConsoleConfig config;
    config.module = u"Ops"_s;
    config.accent = 0x765FA3;
    config.eyebrow = u"Ops Workspace"_s;
    config.contextTitle = u"Processes"_s;
    config.contextCount = u"0 open"_s;
    config.inspectorTitle = u"Process"_s;
    config.selectedTitle = u"No process selected"_s;
    config.selectedSubtitle = u"Processes appear when created via work_context."_s;
    config.contextFilters = { u"Finance"_s, u"Hiring"_s, u"Admin"_s };
    config.defaultTab = defaultTab;
    config.tabs = { WorkConsoleTab::Processes,    WorkConsoleTab::Finance,   WorkConsoleTab::Hiring,
                    WorkConsoleTab::TerminalChat, WorkConsoleTab::Approvals, WorkConsoleTab::Evidence };
    config.topActions = { { u"Invoice Check"_s, u"doc.text.magnifyingglass"_s },
                          { u"Approval Ask"_s, u"checkmark.seal"_s },
                          { u"Runbook"_s, u"book.closed"_s } };
    config.quickActions
        = { quickAction(u"Invoice Check"_s, u"status + evidence"_s), quickAction(u"Approval Ask"_s, u"risk labeled"_s),
            quickAction(u"Candidate Screen"_s, u"rubric scoring"_s), quickAction(u"Runbook"_s, u"process memory"_s) };
    return config;
}
