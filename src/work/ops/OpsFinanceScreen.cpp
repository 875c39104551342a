#include "work/ops/OpsFinanceScreen.h"

#include "ui/AppFont.h"
#include "ui/ClearLayoutLater.h"
#include "ui/Divider.h"
#include "ui/GlassFrame.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/StatCard.h"
#include "ui/SymbolLabel.h"
#include "work/WorkSeeds.h"
#include "work/WorkText.h"
#include "work/ops/ColText.h"
#include "work/ops/OpsCard.h"
#include "work/ops/OpsFinanceController.h"
#include "work/ops/StatusPill.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

const QStringList columnTitles { u"Title"_s, u"Kind"_s, u"Priority"_s, u"Status"_s };

// A rectangle on the second panel colour, for the search field and the table header.
class Well final : public QWidget
{
public:
    Well(qreal radius, bool stroked, QWidget* parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_stroked(stroked)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        painter.setPen(m_stroked ? QPen(QorvTheme::border().resolve(appearance), 1) : Qt::NoPen);
        painter.setBrush(QorvTheme::panelSecondary().resolve(appearance));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    qreal m_radius;
    bool m_stroked;
};

QWidget* titleRow(const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new WorkText(title, AppFont::ui(13, QFont::DemiBold), QorvTheme::foreground(), 1, row), 1);
    return row;
}

QWidget* emptyMessage(const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(new WorkText(text, AppFont::ui(12), QorvTheme::muted(), 0, box));
    return box;
}

// One decision or piece of evidence: title and detail, and its status on a glass pill.
QWidget* opsLine(const QString& title, const QString& detail, const QString& status, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new WorkText(title, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 1, row));
    texts->addWidget(
        new WorkText(detail.isEmpty() ? u"No details"_s : detail, AppFont::ui(11), QorvTheme::muted(), 2, row));
    layout->addLayout(texts, 1);
    auto* label
        = new WorkText(status.isEmpty() ? u"open"_s : status, AppFont::ui(10.5, QFont::Medium), QorvTheme::muted(), 1);
    label->setContentsMargins(8, 3, 8, 3);
    GlassFrame* pill = jexGlassPill(label);
    pill->setParent(row);
    layout->addWidget(pill, 0, Qt::AlignTop);
    return row;
}

} // namespace

OpsFinanceScreen::OpsFinanceScreen(OpsFinanceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    controller->setParent(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(
        new WorkText(u"Finance"_s, AppFont::serif(24, QFont::DemiBold), QorvTheme::foreground(), 1, this));
    m_counts = new WorkText({}, AppFont::ui(12.5), QorvTheme::muted(), 1, this);
    titles->addWidget(m_counts);
    header->addLayout(titles, 1);

    auto* searchWell = new Well(8, true, this);
    searchWell->setFixedHeight(32);
    auto* searchLayout = new QHBoxLayout(searchWell);
    searchLayout->setContentsMargins(10, 0, 10, 0);
    searchLayout->setSpacing(6);
    searchLayout->addWidget(new SymbolLabel(u"magnifyingglass"_s, QorvTheme::muted(), 13, searchWell));
    m_search = new QLineEdit(searchWell);
    m_search->setFrame(false);
    m_search->setPlaceholderText(u"Search finance work"_s);
    m_search->setFixedWidth(210);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(u"background: transparent;"_s);
    searchLayout->addWidget(m_search);
    header->addWidget(searchWell);

    auto* approval = new PillButton(u"Approval"_s, PillButton::primaryColors(), this);
    approval->setObjectName(u"Approval"_s);
    approval->setSymbol(u"checkmark.seal"_s);
    approval->setToolTip(u"Create a work_decision proposal for a finance action"_s);
    header->addWidget(approval);
    outer->addLayout(header);
    outer->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));

    m_message = new MessageBar(this);
    connect(m_message, &MessageBar::dismissRequested, m_message, [this] { m_message->setText({}); });
    connect(m_controller, &OpsFinanceController::errorOccurred, m_message, &MessageBar::setText);
    outer->addWidget(m_message);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    m_content = new QVBoxLayout(page);
    m_content->setContentsMargins(24, 24, 24, 24);
    m_content->setSpacing(16);
    outer->addWidget(scroll, 1);

    connect(m_search, &QLineEdit::textChanged, m_controller, &OpsFinanceController::setSearch);
    connect(approval, &QAbstractButton::clicked, m_controller, &OpsFinanceController::proposeFinanceApproval);
    connect(m_controller, &OpsFinanceController::snapshotChanged, this, &OpsFinanceScreen::refresh);
    connect(m_controller, &OpsFinanceController::searchChanged, this, &OpsFinanceScreen::refresh);
    refresh();
}

QString OpsFinanceScreen::countsLine() const
{
    return m_counts->text();
}

void OpsFinanceScreen::refresh()
{
    const OpsFinanceSnapshot& snapshot = m_controller->snapshot();
    const QList<WorkItemRecord> items = m_controller->filteredItems();
    m_counts->setText(QString::number(items.size()) + u" work items · "_s
                      + QString::number(m_controller->pendingApprovalCount()) + u" approval proposals"_s);
    clearLayoutLater(m_content);
    QWidget* page = m_content->parentWidget();

    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    for (const Stat& stat :
         { Stat(u"Finance contexts"_s, QString::number(snapshot.contexts.size()), u"dollarsign.circle"_s,
                u"work_context"_s),
           Stat(u"Open work"_s, QString::number(m_controller->openWorkCount()), u"checklist"_s, u"work_item"_s),
           Stat(u"Pending approvals"_s, QString::number(m_controller->pendingApprovalCount()), u"checkmark.seal"_s,
                u"work_decision"_s),
           Stat(u"Evidence"_s, QString::number(snapshot.evidence.size()), u"doc.viewfinder"_s, u"work_evidence"_s) })
        figures->addWidget(new StatCard(stat, page), 1);
    m_content->addLayout(figures);

    QVBoxLayout* rows = nullptr;
    QWidget* table = opsCard(page, rows);
    table->setObjectName(u"financeWork"_s);
    rows->addWidget(titleRow(u"Finance Work"_s, table));
    auto* headerWell = new Well(0, false, table);
    headerWell->setFixedHeight(32);
    auto* headerLayout = new QHBoxLayout(headerWell);
    headerLayout->setContentsMargins(14, 0, 14, 0);
    headerLayout->setSpacing(0);
    const qreal widths[] = { 260, 110, 110, 110 };
    for (int i = 0; i < 4; ++i)
        headerLayout->addWidget(new ColText(columnTitles.value(i), widths[i], Qt::AlignLeft | Qt::AlignVCenter, true,
                                            false, false, headerWell));
    headerLayout->addStretch(1);
    rows->addWidget(headerWell);
    if (items.isEmpty()) {
        rows->addWidget(emptyMessage(m_controller->search().isEmpty()
                                         ? u"No finance work items found in local SQLite."_s
                                         : u"No finance work items match this search."_s,
                                     table));
    }
    for (const WorkItemRecord& item : items) {
        auto* row = new QWidget(table);
        row->setObjectName(item.id);
        row->setFixedHeight(42);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(14, 0, 14, 0);
        layout->setSpacing(0);
        const Qt::Alignment leading = Qt::AlignLeft | Qt::AlignVCenter;
        layout->addWidget(new ColText(WorkSeeds::itemTitle(item), 260, leading, false, false, true, row));
        layout->addWidget(new ColText(item.kind, 110, leading, false, true, false, row));
        layout->addWidget(new ColText(item.priority, 110, leading, false, false, false, row));
        auto* statusCell = new QWidget(row);
        statusCell->setFixedWidth(110);
        auto* statusLayout = new QHBoxLayout(statusCell);
        statusLayout->setContentsMargins(0, 0, 0, 0);
        statusLayout->addWidget(statusPill(item.status, statusCell));
        statusLayout->addStretch(1);
        layout->addWidget(statusCell);
        layout->addStretch(1);
        rows->addWidget(row);
        rows->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.5, table));
    }
    m_content->addWidget(table);

    QWidget* decisions = opsCard(page, rows);
    decisions->setObjectName(u"financeDecisions"_s);
    rows->addWidget(titleRow(u"Approval Proposals"_s, decisions));
    if (snapshot.decisions.isEmpty())
        rows->addWidget(emptyMessage(u"No finance decisions proposed."_s, decisions));
    for (const WorkDecisionRecord& decision : snapshot.decisions.mid(0, OpsFinanceController::linesShown)) {
        rows->addWidget(opsLine(decision.title, decision.proposal.isEmpty() ? decision.rationale : decision.proposal,
                                OpsFinanceController::decisionPill(decision), decisions));
        rows->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.5, decisions));
    }
    m_content->addWidget(decisions);

    QWidget* evidence = opsCard(page, rows);
    evidence->setObjectName(u"financeEvidence"_s);
    rows->addWidget(titleRow(u"Evidence"_s, evidence));
    if (snapshot.evidence.isEmpty())
        rows->addWidget(emptyMessage(u"No finance evidence attached."_s, evidence));
    for (const WorkEvidenceRecord& piece : snapshot.evidence.mid(0, OpsFinanceController::linesShown)) {
        rows->addWidget(opsLine(piece.title, piece.source.isEmpty() ? piece.uri : piece.source, piece.kind, evidence));
        rows->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.5, evidence));
    }
    m_content->addWidget(evidence);
    m_content->addStretch(1);
}

void OpsFinanceScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
}
