#include "menubar/ApprovalsTab.h"

#include "base/OutsideText.h"
#include "menubar/ApprovalsTabController.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuRows.h"
#include "menubar/ProposalController.h"
#include "menubar/ProposalRow.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/FocusChain.h"
#include "ui/GlassFrame.h"
#include "ui/MessageBar.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
#include "ui/RowButtons.h"
#include "ui/RowFocus.h"
#include "ui/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;
using DraftState = ApprovalsTabController::DraftState;

// The shared surface of the approval rows.
class RowSurface final : public QWidget
{
public:
    RowSurface()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(9, 9, 9, 9);
        layout->setSpacing(6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this));
        fill.setAlphaF(0.55);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, fill);
    }
};

ThemeColor riskColor(ApprovalsTabController::RiskTone tone)
{
    switch (tone) {
    case ApprovalsTabController::RiskTone::Red:
        return QorvTheme::systemRed();
    case ApprovalsTabController::RiskTone::Orange:
        return QorvTheme::systemOrange();
    case ApprovalsTabController::RiskTone::Primary:
        break;
    }
    return QorvTheme::primary();
}

QWidget* sendingLabel(const ThemeColor& color)
{
    auto* label = new QWidget;
    label->setObjectName(u"sendingLabel"_s);
    auto* layout = new QHBoxLayout(label);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new SymbolLabel(u"paperplane.fill"_s, color, 13));
    layout->addWidget(colorText(u"Sending\u2026"_s, 11.5, QFont::Normal, color));
    return label;
}
} // namespace

ApprovalsTab::ApprovalsTab(ApprovalsTabController* controller, ProposalController* proposals, MenuBarPanelState& state,
                           QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_proposals(proposals)
    , m_state(state)
    , m_coalesce(new QTimer(this))
{
    setObjectName(u"approvalsTab"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    m_allClear = menuCard(u"Approvals"_s, u"clear"_s,
                          emptyText(u"Nothing is waiting on you. Agents queue outbound messages, CRM updates, and "
                                    "decisions here for your approval."_s));
    layout->addWidget(m_allClear);
    m_proposalError = new MessageBar(this);
    m_proposalError->addLyingOver(layout);
    if (proposals) {
        const auto showError = [this] { m_proposalError->setText(m_proposals ? m_proposals->errorText() : QString()); };
        connect(proposals, &ProposalController::errorTextChanged, m_proposalError, showError);
        connect(m_proposalError, &MessageBar::dismissRequested, proposals, &ProposalController::dismissError);
        showError();
    }
    m_pressError = new MessageBar(this);
    m_pressError->addLyingOver(layout);
    if (controller) {
        const auto showError = [this] { m_pressError->setText(m_controller ? m_controller->errorText() : QString()); };
        connect(controller, &ApprovalsTabController::errorTextChanged, m_pressError, showError);
        connect(m_pressError, &MessageBar::dismissRequested, controller, &ApprovalsTabController::dismissError);
        showError();
    }
    makeSection(m_draftSection, ApprovalsTabController::draftsKey, u"No message drafts waiting."_s);
    m_drafts = std::make_unique<RecordRows<DraftLine>>(
        m_draftSection.rows, 1, m_draftSection.rows->parentWidget(),
        [](const DraftLine& line) { return line.draft.id; },
        [this](const DraftLine& line, QWidget*) { return draftRow(line); });
    makeSection(m_proposalSection, ApprovalsTabController::proposalsKey, u"No CRM update proposals waiting."_s);
    m_proposalRows = std::make_unique<RecordRows<CRMUpdateProposalRow>>(
        m_proposalSection.rows, 1, m_proposalSection.rows->parentWidget(),
        [](const CRMUpdateProposalRow& proposal) { return proposal.id; },
        [this](const CRMUpdateProposalRow& proposal, QWidget*) { return new ProposalRow(proposal, m_proposals); });
    makeSection(m_decisionSection, ApprovalsTabController::decisionsKey, u"No agent decisions waiting."_s);
    m_decisions = std::make_unique<RecordRows<WorkDecisionRecord>>(
        m_decisionSection.rows, 1, m_decisionSection.rows->parentWidget(),
        [](const WorkDecisionRecord& decision) { return decision.id; },
        [this](const WorkDecisionRecord& decision, QWidget*) { return decisionRow(decision); });
    m_drafts->setAfterHold([this] { refresh(); });
    m_proposalRows->setAfterHold([this] { refresh(); });
    m_decisions->setAfterHold([this] { refresh(); });
    // Cards keep their natural height; the room left stays below them.
    layout->addStretch(1);

    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(0);
    connect(m_coalesce, &QTimer::timeout, this, &ApprovalsTab::refresh);
    if (controller)
        connect(controller, &ApprovalsTabController::changed, this, &ApprovalsTab::scheduleRefresh);
    refresh();
}

ApprovalsTab::~ApprovalsTab() = default;

void ApprovalsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Drawn before the panel took the tab in, the order may have gone round the tab alone.
    keepTabOrder();
    if (m_controller)
        m_controller->appeared();
}

void ApprovalsTab::scheduleRefresh()
{
    // The editor keeps its text and cursor while the user types; only what changed redraws.
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

void ApprovalsTab::refresh()
{
    const bool shown = bool(m_controller);
    for (QWidget* card : { m_draftSection.card, m_proposalSection.card, m_decisionSection.card })
        card->setVisible(shown);
    if (!shown) {
        m_allClear->hide();
        return;
    }

    QList<DraftLine> drafts;
    for (const PendingDraft& draft : m_controller->drafts())
        drafts.append({ draft, m_controller->draftState(draft) });
    m_drafts->sync(drafts);
    const QList<CRMUpdateProposalRow> proposals = m_controller->proposals();
    m_proposalRows->sync(proposals);
    const QList<WorkDecisionRecord> decisions = m_controller->decisions();
    m_decisions->sync(decisions);
    // Rows waiting under the pointer for it to leave still show: no empty text or all-clear card pushes them down.
    showSection(
        m_draftSection,
        { u"Outbound Messages"_s, ApprovalsTabController::draftsKey, m_controller->actionableDraftCount(), false },
        m_drafts->count() == 0);
    showSection(m_proposalSection,
                { u"CRM Proposals"_s, ApprovalsTabController::proposalsKey, int(proposals.size()), false },
                m_proposalRows->count() == 0);
    showSection(m_decisionSection,
                { u"Agent Decisions"_s, ApprovalsTabController::decisionsKey, int(decisions.size()), false },
                m_decisions->count() == 0);
    m_allClear->setVisible(m_drafts->count() == 0 && m_proposalRows->count() == 0 && m_decisions->count() == 0);
    keepTabOrder();
}

void ApprovalsTab::keepTabOrder()
{
    // Headers and rows drawn again went to the end of the window's Tab order: Tab goes through the messages over the
    // top, then the cards as they show, each header before its rows.
    QWidget* at = FocusChain::lastStopBefore(this);
    if (!at)
        return;
    for (QWidget* bar : QList<QWidget*> { m_proposalError, m_pressError })
        at = FocusChain::chainAfter(at, FocusChain::stopsIn(bar));
    const auto rows = [](const auto& list) {
        QList<QWidget*> widgets;
        for (QWidget* row : list->rows())
            widgets << row;
        return widgets;
    };
    const std::pair<Section*, QList<QWidget*>> sections[] = { { &m_draftSection, rows(m_drafts) },
                                                              { &m_proposalSection, rows(m_proposalRows) },
                                                              { &m_decisionSection, rows(m_decisions) } };
    for (const auto& [section, sectionRows] : sections) {
        if (QWidget* header = section->header->drawn())
            at = FocusChain::chainAfter(at, FocusChain::stopsIn(header));
        for (QWidget* row : sectionRows)
            at = FocusChain::chainAfter(at, FocusChain::stopsIn(row));
    }
}

void ApprovalsTab::makeSection(Section& section, const QString& key, const QString& empty)
{
    auto* inner = new QWidget;
    inner->setObjectName(u"section_"_s + key);
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QVBoxLayout;
    layout->addLayout(header);
    section.header = std::make_unique<RecordBlock<SectionHeader>>(
        header, inner, [this](const SectionHeader& shown, QWidget*) { return sectionHeader(shown); });
    section.divider = new Divider(Qt::Horizontal, QorvTheme::border(), 0.5);
    layout->addWidget(section.divider);
    section.body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(section.body);
    bodyLayout->setContentsMargins(12, 12, 12, 12);
    QWidget* content = column(10);
    section.empty = emptyText(empty);
    content->layout()->addWidget(section.empty);
    section.rows = static_cast<QVBoxLayout*>(content->layout());
    bodyLayout->addWidget(content);
    layout->addWidget(section.body);
    section.card = jexGlassCard(inner, 14);
    this->layout()->addWidget(section.card);
}

void ApprovalsTab::showSection(Section& section, const SectionHeader& header, bool isEmpty)
{
    SectionHeader shown = header;
    shown.collapsed = m_state.isCollapsed(header.key);
    section.header->show(shown);
    section.divider->setVisible(!shown.collapsed);
    section.body->setVisible(!shown.collapsed);
    section.empty->setVisible(isEmpty);
}

QWidget* ApprovalsTab::sectionHeader(const SectionHeader& shown)
{
    auto* header = new QPushButton;
    header->setObjectName(u"sectionHeader"_s);
    // Its title is a label inside it; a screen reader needs it on the button.
    header->setAccessibleName(shown.title);
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 9, 12, 9);
    auto* chevron = new SymbolLabel(shown.collapsed ? u"chevron.right"_s : u"chevron.down"_s, QorvTheme::muted(), 12);
    chevron->setObjectName(u"chevron"_s);
    row->addWidget(chevron);
    row->addWidget(colorText(shown.title, 12.5, QFont::DemiBold, QorvTheme::foreground()));
    row->addStretch(1);
    QLabel* pill = colorText(shown.count == 0 ? u"clear"_s : QString::number(shown.count) + u" pending"_s, 10.5,
                             QFont::Medium, shown.count == 0 ? QorvTheme::muted() : QorvTheme::primary(), 1);
    pill->setObjectName(u"countPill"_s);
    pill->setContentsMargins(8, 3, 8, 3);
    row->addWidget(jexGlassPill(pill));
    header->setMinimumHeight(row->sizeHint().height());
    connect(header, &QPushButton::clicked, this, [this, key = shown.key] { m_state.toggleSection(key); });
    return header;
}

QWidget* ApprovalsTab::draftRow(const DraftLine& line)
{
    const PendingDraft& draft = line.draft;
    auto* row = new RowSurface;
    row->setObjectName(u"draftRow"_s);
    auto* layout = static_cast<QVBoxLayout*>(row->layout());
    const bool failed = ApprovalsTabController::isFailed(draft);
    const DraftState state = line.state;

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new SymbolLabel(u"paperplane"_s, failed ? QorvTheme::systemOrange() : QorvTheme::primary(), 15);
    icon->setFixedWidth(18);
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = column(2);
    texts->layout()->addWidget(
        colorText(ApprovalsTabController::draftTitle(draft), 12.5, QFont::DemiBold, QorvTheme::foreground(), 1));
    QLabel* status = colorText(ApprovalsTabController::draftStatusLine(draft), 11, QFont::Normal,
                               failed ? QorvTheme::systemOrange() : QorvTheme::muted());
    status->setObjectName(u"draftStatus"_s);
    texts->layout()->addWidget(status);
    header->addWidget(texts, 1);
    layout->addLayout(header);

    if (state == DraftState::Editing) {
        auto* editor = new QPlainTextEdit(m_state.editDraftText());
        editor->setObjectName(u"draftEditor"_s);
        editor->setFont(AppFont::ui(12));
        editor->setMinimumHeight(54);
        editor->setMaximumHeight(110);
        editor->setTabChangesFocus(true);
        editor->moveCursor(QTextCursor::End);
        // Pressing Edit puts the keyboard here, where the text is typed.
        RowFocus::takesKeyboard(editor);
        layout->addWidget(editor);
        connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
            // Typing changes only the text and the Save button, never the rows around the editor.
            const QSignalBlocker blocker(m_controller);
            m_state.setEditDraftText(editor->toPlainText());
            if (auto* save = editor->parentWidget()->findChild<QPushButton*>(u"saveButton"_s))
                save->setEnabled(m_controller->canSave());
        });
    } else {
        layout->addWidget(colorText(draft.body, 11.5, QFont::Normal, QorvTheme::muted(), 4));
    }
    if (!draft.error.isEmpty())
        layout->addWidget(colorText(draft.error, 11, QFont::Normal, QorvTheme::systemOrange(), 2));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    const QString id = draft.id;
    switch (state) {
    case DraftState::Armed: {
        actions->addWidget(sendingLabel(QorvTheme::primary()));
        QPushButton* undo = menuButton(u"Undo"_s, u"undoButton"_s, true);
        connect(undo, &QPushButton::clicked, this, [this, id] { m_controller->undoDraft(id); });
        actions->addWidget(undo);
        break;
    }
    case DraftState::Editing: {
        QPushButton* save = menuButton(u"Save"_s, u"saveButton"_s, true);
        save->setEnabled(m_controller->canSave());
        connect(save, &QPushButton::clicked, this, [this, id] { m_controller->saveDraft(id); });
        actions->addWidget(save);
        QPushButton* cancel = menuButton(u"Cancel"_s, u"cancelButton"_s);
        connect(cancel, &QPushButton::clicked, this, [this] { m_controller->cancelEdit(); });
        actions->addWidget(cancel);
        break;
    }
    case DraftState::Sending:
        actions->addWidget(sendingLabel(QorvTheme::muted()));
        break;
    case DraftState::Open: {
        QPushButton* approve = menuButton(failed ? u"Retry"_s : u"Approve"_s, u"approveButton"_s, true);
        connect(approve, &QPushButton::clicked, this, [this, id] { m_controller->approveDraft(id); });
        actions->addWidget(approve);
        QPushButton* edit = menuButton(u"Edit"_s, u"editButton"_s);
        // The keyboard comes back here when the editor closes.
        RowFocus::takesKeyboard(edit);
        connect(edit, &QPushButton::clicked, this, [this, draft] { m_controller->editDraft(draft); });
        actions->addWidget(edit);
        QPushButton* reject = menuButton(u"Reject"_s, u"rejectButton"_s);
        RowButtons::setOutcome(reject, u"rejected"_s);
        connect(reject, &QPushButton::clicked, this, [this, id] { m_controller->rejectDraft(id); });
        actions->addWidget(reject);
        break;
    }
    }
    actions->addStretch(1);
    layout->addLayout(actions);
    return row;
}

QWidget* ApprovalsTab::decisionRow(const WorkDecisionRecord& decision)
{
    auto* row = new RowSurface;
    row->setObjectName(u"decisionRow"_s);
    auto* layout = static_cast<QVBoxLayout*>(row->layout());
    const ThemeColor color = riskColor(ApprovalsTabController::riskTone(decision.risk));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new SymbolLabel(u"checkmark.shield"_s, color, 15);
    icon->setFixedWidth(18);
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = column(2);
    texts->layout()->addWidget(
        colorText(OutsideText::line(decision.title), 12.5, QFont::DemiBold, QorvTheme::foreground(), 2));
    QLabel* detail = colorText(ApprovalsTabController::decisionDetail(decision), 11, QFont::Normal, color);
    detail->setObjectName(u"decisionDetail"_s);
    texts->layout()->addWidget(detail);
    header->addWidget(texts, 1);
    layout->addLayout(header);
    if (!decision.proposal.isEmpty())
        layout->addWidget(colorText(decision.proposal, 11.5, QFont::Normal, QorvTheme::muted(), 4));
    if (!decision.rationale.isEmpty())
        layout->addWidget(colorText(u"Why: "_s + decision.rationale, 11, QFont::Normal, QorvTheme::muted(), 2));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    const QString id = decision.id;
    QPushButton* approve = menuButton(u"Approve"_s, u"approveButton"_s, true);
    RowButtons::setOutcome(approve, u"approved"_s);
    connect(approve, &QPushButton::clicked, this, [this, id] { m_controller->decide(id, true); });
    actions->addWidget(approve);
    QPushButton* reject = menuButton(u"Reject"_s, u"rejectButton"_s);
    RowButtons::setOutcome(reject, u"rejected"_s);
    connect(reject, &QPushButton::clicked, this, [this, id] { m_controller->decide(id, false); });
    actions->addWidget(reject);
    actions->addStretch(1);
    layout->addLayout(actions);
    return row;
}
