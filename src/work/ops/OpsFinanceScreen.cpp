#include "work/ops/OpsFinanceScreen.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/EmptyState.h"
#include "ui/FocusOutline.h"
#include "ui/GlassFrame.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
#include "ui/StatCard.h"
#include "ui/StatusPill.h"
#include "ui/SymbolLabel.h"
#include "ui/ThemeTint.h"
#include "work/console/WorkSeeds.h"
#include "work/kit/WorkText.h"
#include "work/ops/ColText.h"
#include "work/ops/OpsCard.h"
#include "work/ops/OpsFinanceController.h"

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

// One decision or piece of evidence: title and detail, and its status on a glass pill.
QWidget* opsLine(const QString& title, const QString& detail, const QString& status, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(
        new WorkText(OutsideText::line(title), AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 1, row));
    texts->addWidget(
        new WorkText(detail.isEmpty() ? u"No details"_s : detail, AppFont::ui(11), QorvTheme::muted(), 2, row));
    layout->addLayout(texts, 1);
    layout->addWidget(
        new StatusPill(status.isEmpty() ? u"open"_s : status, StatusPill::Look::Glass, QorvTheme::muted(), row), 0,
        Qt::AlignTop);
    return row;
}

QWidget* itemLine(const WorkItemRecord& item, QWidget* parent)
{
    auto* row = new QWidget(parent);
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
    statusLayout->addWidget(new StatusPill(item.status, statusCell));
    statusLayout->addStretch(1);
    layout->addWidget(statusCell);
    layout->addStretch(1);
    return row;
}

QWidget* decisionLine(const WorkDecisionRecord& decision, QWidget* parent)
{
    return opsLine(decision.title, decision.proposal.isEmpty() ? decision.rationale : decision.proposal,
                   OpsFinanceController::decisionPill(decision), parent);
}

QWidget* evidenceLine(const WorkEvidenceRecord& piece, QWidget* parent)
{
    return opsLine(piece.title, piece.source.isEmpty() ? piece.uri : piece.source, piece.kind, parent);
}

// A titled card whose rows `keyed` keeps after its empty text, which `empty` receives.
template<class Record>
void addCard(QVBoxLayout* content, const QString& name, const QString& title, EmptyState** empty,
             std::unique_ptr<RecordRows<Record>>& keyed, QWidget* (*draw)(const Record&, QWidget*))
{
    QVBoxLayout* rows = nullptr;
    QWidget* box = opsCard(content->parentWidget(), rows);
    box->setObjectName(name);
    rows->addWidget(titleRow(title, box));
    if (name == u"financeWork"_s) {
        auto* headerWell = new Well(0, false, box);
        headerWell->setFixedHeight(32);
        auto* headerLayout = new QHBoxLayout(headerWell);
        headerLayout->setContentsMargins(14, 0, 14, 0);
        headerLayout->setSpacing(0);
        const qreal widths[] = { 260, 110, 110, 110 };
        for (int i = 0; i < 4; ++i)
            headerLayout->addWidget(new ColText(columnTitles.value(i), widths[i], Qt::AlignLeft | Qt::AlignVCenter,
                                                true, false, false, headerWell));
        headerLayout->addStretch(1);
        rows->addWidget(headerWell);
    }
    *empty = new EmptyState(QString(), box);
    rows->addWidget(*empty);
    // A line and the divider under it, drawn again only when its record changed.
    keyed = std::make_unique<RecordRows<Record>>(
        rows, rows->count(), box, [](const Record& record) { return record.id; },
        [draw](const Record& record, QWidget* parent) {
            auto* row = new QWidget(parent);
            auto* column = new QVBoxLayout(row);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            QWidget* line = draw(record, row);
            column->addWidget(line);
            column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.5, row));
            row->setObjectName(line->objectName());
            return row;
        });
    content->addWidget(box);
}

// Shows the empty text when there are no rows.
void showEmpty(EmptyState* empty, const QString& text, bool shown)
{
    empty->setText(text);
    empty->setVisible(shown);
}
} // namespace

// The three cards' rows, kept by their records' ids.
struct OpsFinanceScreen::Rows
{
    std::unique_ptr<RecordRows<WorkItemRecord>> items;
    std::unique_ptr<RecordRows<WorkDecisionRecord>> decisions;
    std::unique_ptr<RecordRows<WorkEvidenceRecord>> evidence;
    EmptyState* itemsEmpty = nullptr;
    EmptyState* decisionsEmpty = nullptr;
    EmptyState* evidenceEmpty = nullptr;
};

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
    ThemeTint::seeThrough(m_search);
    searchLayout->addWidget(m_search);
    FocusOutline::around(m_search, searchWell, 8);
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
    connect(m_controller, &OpsFinanceController::errorCleared, m_message, [this] { m_message->setText({}); });
    outer->addWidget(m_message);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // Tab goes to the page's controls, and the page scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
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
    refresh();
}

QString OpsFinanceScreen::countsLine() const
{
    return m_counts->text();
}

OpsFinanceScreen::~OpsFinanceScreen() = default;

void OpsFinanceScreen::refresh()
{
    const OpsFinanceSnapshot& snapshot = m_controller->snapshot();
    const QList<WorkItemRecord> items = m_controller->filteredItems();
    m_counts->setText(m_controller->filteredItemCount() + u" work items · "_s
                      + QString::number(m_controller->pendingApprovalCount()) + u" approval proposals"_s);
    if (!m_rows) {
        m_rows = std::make_unique<Rows>();
        m_figures = new QHBoxLayout;
        m_figures->setSpacing(12);
        m_content->addLayout(m_figures);
        addCard(m_content, u"financeWork"_s, u"Finance Work"_s, &m_rows->itemsEmpty, m_rows->items, &itemLine);
        addCard(m_content, u"financeDecisions"_s, u"Approval Proposals"_s, &m_rows->decisionsEmpty, m_rows->decisions,
                &decisionLine);
        addCard(m_content, u"financeEvidence"_s, u"Evidence"_s, &m_rows->evidenceEmpty, m_rows->evidence,
                &evidenceLine);
        m_content->addStretch(1);
    }

    const QList<Stat> figures {
        Stat(u"Finance contexts"_s, QString::number(m_controller->contextCount()), u"dollarsign.circle"_s,
             u"work_context"_s),
        Stat(u"Open work"_s, QString::number(m_controller->openWorkCount()), u"checklist"_s, u"work_item"_s),
        Stat(u"Pending approvals"_s, QString::number(m_controller->pendingApprovalCount()), u"checkmark.seal"_s,
             u"work_decision"_s),
        Stat(u"Evidence"_s, QString::number(m_controller->evidenceCount()), u"doc.viewfinder"_s, u"work_evidence"_s)
    };
    QStringList values;
    for (const Stat& stat : figures)
        values << stat.value;
    if (values != m_figureValues) {
        m_figureValues = values;
        while (QLayoutItem* item = m_figures->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const Stat& stat : figures)
            m_figures->addWidget(new StatCard(stat, m_content->parentWidget()), 1);
    }

    // The texts are those of the search the rows were read for: the read for what was typed since has not come.
    showEmpty(m_rows->itemsEmpty,
              snapshot.search.isEmpty() ? u"No finance work items found in local SQLite."_s
                                        : u"No finance work items match this search."_s,
              items.isEmpty());
    m_rows->items->sync(items);
    showEmpty(m_rows->decisionsEmpty, u"No finance decisions proposed."_s, snapshot.decisions.isEmpty());
    m_rows->decisions->sync(snapshot.decisions.mid(0, OpsFinanceController::linesShown));
    showEmpty(m_rows->evidenceEmpty, u"No finance evidence attached."_s, snapshot.evidence.isEmpty());
    m_rows->evidence->sync(snapshot.evidence.mid(0, OpsFinanceController::linesShown));
}

void OpsFinanceScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
}

void OpsFinanceScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_controller->appeared();
}

void OpsFinanceScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_controller->disappeared();
}
