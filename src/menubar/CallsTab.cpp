#include "menubar/CallsTab.h"

#include "menubar/CallsTabController.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuRows.h"
#include "menubar/ProposalController.h"
#include "menubar/ProposalRow.h"
#include "ui/ClearLayoutLater.h"
#include "ui/Divider.h"
#include "ui/QorvTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;
} // namespace

CallsTab::CallsTab(CallsTabController* controller, ProposalController* proposals, MenuBarPanelState& state,
                   QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_proposals(proposals)
    , m_state(state)
    , m_coalesce(new QTimer(this))
{
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(0);
    connect(m_coalesce, &QTimer::timeout, this, &CallsTab::refresh);
    setObjectName(u"callsTab"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    if (controller)
        connect(controller, &CallsTabController::changed, this, &CallsTab::scheduleRefresh);
    connect(&state, &MenuBarPanelState::nowChanged, this, &CallsTab::scheduleRefresh);
    refresh();
}

void CallsTab::scheduleRefresh()
{
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

void CallsTab::refresh()
{
    clearLayoutLater(layout());
    if (!m_controller)
        return;
    const CallStatusSource* status = m_controller->status();
    const QList<CallRecordingRow> calls = m_controller->recentCalls();
    const QList<CRMUpdateProposalRow> proposals = m_controller->pendingProposals();
    const QString pending = QString::number(proposals.size());

    auto* states = column(9);
    states->layout()->addWidget(statusRow(u"mic"_s, u"Manual mic recording"_s,
                                          status ? status->statusText() : QString(), QorvTheme::primary()));
    const bool autoRecord = status && status->autoRecordEnabled();
    states->layout()->addWidget(statusRow(u"calendar.badge.clock"_s, u"Calendar auto-record"_s,
                                          status ? status->autoRecordStatus() : QString(),
                                          autoRecord ? QorvTheme::primary() : QorvTheme::muted()));
    const bool systemAudio = status && status->systemAudioEnabled();
    states->layout()->addWidget(statusRow(u"speaker.wave.2"_s, u"System audio"_s,
                                          status ? status->systemAudioStatus() : QString(),
                                          systemAudio ? QorvTheme::systemBlue() : QorvTheme::muted()));
    states->layout()->addWidget(statusRow(u"checklist"_s, u"CRM proposals"_s,
                                          pending + u" pending proposals ready for review."_s,
                                          QorvTheme::systemOrange()));
    layout()->addWidget(
        menuCard(u"Call Intelligence"_s,
                 CallsTabController::phaseText(status ? status->phase() : CallStatusSource::Phase::Idle), states));

    QWidget* recent = nullptr;
    if (calls.isEmpty()) {
        recent = emptyText(u"No call recordings yet."_s);
    } else {
        recent = column(0);
        const QList<CallRecordingRow> shown = calls.mid(0, CallsTabController::recentRowLimit);
        for (const CallRecordingRow& call : shown) {
            recent->layout()->addWidget(callEntry(call));
            if (call.id != shown.constLast().id)
                recent->layout()->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.6));
        }
    }
    layout()->addWidget(menuCard(u"Recent Calls"_s, QString::number(calls.size()), recent));

    QWidget* proposalList = nullptr;
    if (proposals.isEmpty()) {
        proposalList = emptyText(u"No pending call CRM proposals."_s);
    } else {
        proposalList = column(10);
        for (const CRMUpdateProposalRow& proposal : proposals.mid(0, CallsTabController::proposalRowLimit))
            proposalList->layout()->addWidget(new ProposalRow(proposal, m_proposals));
    }
    layout()->addWidget(menuCard(u"CRM Proposals"_s, pending + u" pending"_s, proposalList));
    // Cards keep their natural height; the room left stays below them.
    static_cast<QVBoxLayout*>(layout())->addStretch(1);
}

QWidget* CallsTab::callEntry(const CallRecordingRow& call)
{
    auto* entry = column(3);
    entry->setObjectName(u"callEntry"_s);
    entry->layout()->setContentsMargins(0, 7, 0, 7);
    auto* header = new QHBoxLayout;
    header->addWidget(colorText(call.title, 12.5, QFont::DemiBold, QorvTheme::foreground(), 1), 1);
    header->addWidget(
        statusPill(call.processingStatus, call.processingStatus == u"failed"_s ? PillTone::Alert : PillTone::Neutral));
    static_cast<QVBoxLayout*>(entry->layout())->addLayout(header);
    QLabel* detail
        = colorText(CallsTabController::detailLine(call, m_state.now()), 11.5, QFont::Normal, QorvTheme::muted());
    detail->setObjectName(u"callDetail"_s);
    entry->layout()->addWidget(detail);
    if (!call.summary.isEmpty())
        entry->layout()->addWidget(colorText(call.summary, 11.5, QFont::Normal, QorvTheme::muted(), 3));
    else if (!call.processingError.isEmpty())
        entry->layout()->addWidget(colorText(call.processingError, 11.5, QFont::Normal, QorvTheme::systemOrange(), 2));
    return entry;
}
