#include "menubar/CallsTab.h"

#include "menubar/CallsTabController.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuRows.h"
#include "menubar/ProposalController.h"
#include "menubar/ProposalRow.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"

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

    QWidget* states = column(9);
    m_states = std::make_unique<RecordRows<StateLine>>(
        static_cast<QVBoxLayout*>(states->layout()), 0, states, [](const StateLine& line) { return line.title; },
        [](const StateLine& line, QWidget*) { return statusRow(line.symbol, line.title, line.subtitle, line.tone); });
    m_statesCard = menuCard(u"Call Intelligence"_s, QString(), states);
    layout->addWidget(m_statesCard);

    QWidget* recent = column(0);
    m_noCalls = emptyText(u"No call recordings yet."_s);
    recent->layout()->addWidget(m_noCalls);
    m_calls = std::make_unique<RecordRows<CallLine>>(
        static_cast<QVBoxLayout*>(recent->layout()), 1, recent, [](const CallLine& line) { return line.call.id; },
        [this](const CallLine& line, QWidget*) { return dividedRow(callEntry(line), u"callEntry"_s); });
    m_recentCard = menuCard(u"Recent Calls"_s, QString(), recent);
    layout->addWidget(m_recentCard);

    QWidget* proposalList = column(10);
    m_noProposals = emptyText(u"No pending call CRM proposals."_s);
    proposalList->layout()->addWidget(m_noProposals);
    m_proposalRows = std::make_unique<RecordRows<CRMUpdateProposalRow>>(
        static_cast<QVBoxLayout*>(proposalList->layout()), 1, proposalList,
        [](const CRMUpdateProposalRow& proposal) { return proposal.id; },
        [this](const CRMUpdateProposalRow& proposal, QWidget*) { return new ProposalRow(proposal, m_proposals); });
    m_proposalsCard = menuCard(u"CRM Proposals"_s, QString(), proposalList);
    layout->addWidget(m_proposalsCard);
    // Cards keep their natural height; the room left stays below them.
    layout->addStretch(1);

    if (controller)
        connect(controller, &CallsTabController::changed, this, &CallsTab::scheduleRefresh);
    connect(&state, &MenuBarPanelState::nowChanged, this, &CallsTab::scheduleRefresh);
    refresh();
}

CallsTab::~CallsTab() = default;

void CallsTab::scheduleRefresh()
{
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

void CallsTab::refresh()
{
    for (QWidget* card : { m_statesCard, m_recentCard, m_proposalsCard })
        card->setVisible(bool(m_controller));
    if (!m_controller)
        return;
    const CallStatusSource* status = m_controller->status();
    const QList<CallRecordingRow> calls = m_controller->recentCalls();
    const QList<CRMUpdateProposalRow> proposals = m_controller->pendingProposals();
    const QString pending = QString::number(proposals.size());

    const bool autoRecord = status && status->autoRecordEnabled();
    const bool systemAudio = status && status->systemAudioEnabled();
    m_states->sync({
        { u"mic"_s, u"Manual mic recording"_s, status ? status->statusText() : QString(), QorvTheme::primary() },
        { u"calendar.badge.clock"_s, u"Calendar auto-record"_s, status ? status->autoRecordStatus() : QString(),
          autoRecord ? QorvTheme::primary() : QorvTheme::muted() },
        { u"speaker.wave.2"_s, u"System audio"_s, status ? status->systemAudioStatus() : QString(),
          systemAudio ? QorvTheme::systemBlue() : QorvTheme::muted() },
        { u"checklist"_s, u"CRM proposals"_s, pending + u" pending proposals ready for review."_s,
          QorvTheme::systemOrange() },
    });
    setCardAccessory(m_statesCard,
                     CallsTabController::phaseText(status ? status->phase() : CallStatusSource::Phase::Idle));

    QList<CallLine> shown;
    for (const CallRecordingRow& call : calls.mid(0, CallsTabController::recentRowLimit))
        shown.append({ call, CallsTabController::detailLine(call, m_state.now()) });
    m_noCalls->setVisible(calls.isEmpty());
    m_calls->sync(shown);
    const auto& rows = m_calls->rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        showDividerUnder(rows.at(i), i + 1 < rows.size());
    setCardAccessory(m_recentCard, QString::number(calls.size()));

    m_noProposals->setVisible(proposals.isEmpty());
    m_proposalRows->sync(proposals.mid(0, CallsTabController::proposalRowLimit));
    setCardAccessory(m_proposalsCard, pending + u" pending"_s);
}

QWidget* CallsTab::callEntry(const CallLine& line)
{
    const CallRecordingRow& call = line.call;
    auto* entry = column(3);
    entry->layout()->setContentsMargins(0, 7, 0, 7);
    auto* header = new QHBoxLayout;
    header->addWidget(colorText(call.title, 12.5, QFont::DemiBold, QorvTheme::foreground(), 1), 1);
    header->addWidget(
        statusPill(call.processingStatus, call.processingStatus == u"failed"_s ? PillTone::Alert : PillTone::Neutral));
    static_cast<QVBoxLayout*>(entry->layout())->addLayout(header);
    QLabel* detail = colorText(line.detail, 11.5, QFont::Normal, QorvTheme::muted());
    detail->setObjectName(u"callDetail"_s);
    entry->layout()->addWidget(detail);
    if (!call.summary.isEmpty())
        entry->layout()->addWidget(colorText(call.summary, 11.5, QFont::Normal, QorvTheme::muted(), 3));
    else if (!call.processingError.isEmpty())
        entry->layout()->addWidget(colorText(call.processingError, 11.5, QFont::Normal, QorvTheme::systemOrange(), 2));
    return entry;
}
