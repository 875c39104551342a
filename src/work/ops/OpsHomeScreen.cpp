#include "work/ops/OpsHomeScreen.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/EmptyState.h"
#include "ui/GlassFrame.h"
#include "ui/KeyedRows.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
#include "ui/RowButtons.h"
#include "ui/StatusPill.h"
#include "ui/SymbolLabel.h"
#include "work/console/WorkSeeds.h"
#include "work/kit/WorkText.h"
#include "work/ops/OpsAskAnswerSheet.h"
#include "work/ops/OpsCard.h"
#include "work/ops/OpsHomeController.h"
#include "work/ops/OpsHomeCreateSheet.h"
#include "work/ops/OpsRules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

// A card's title row; `detail` receives the text at its end, which the refreshes update.
QWidget* sectionHeader(const QString& title, WorkText*& detail, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new WorkText(title.toUpper(), AppFont::ui(12.5, QFont::DemiBold), QorvTheme::muted(), 1, row), 1);
    detail = new WorkText(QString(), AppFont::ui(11), QorvTheme::muted(), 1, row);
    layout->addWidget(detail, 0, Qt::AlignRight);
    return row;
}

PillButton* rowButton(const QString& title, bool primary, QWidget* parent)
{
    auto* button = new PillButton(title, primary ? PillButton::primaryColors() : PillButton::secondaryColors(), parent);
    button->setHeight(26);
    button->setObjectName(title);
    return button;
}

// A list row: an optional symbol, title and detail, then the trailing widgets; a faint divider under it.
QWidget* listRow(const QString& symbol, const ThemeColor& accent, const QString& title, const QString& detail,
                 int detailLines, const QList<QWidget*>& trailing, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(10);
    if (!symbol.isEmpty()) {
        auto* icon = new SymbolLabel(symbol, accent, 15, row);
        icon->setFixedWidth(22);
        layout->addWidget(icon);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new WorkText(title, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 2, row));
    texts->addWidget(new WorkText(detail, AppFont::ui(11), QorvTheme::muted(), detailLines, row));
    layout->addLayout(texts, 1);
    for (QWidget* widget : trailing) {
        widget->setParent(row);
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    }
    outer->addLayout(layout);
    outer->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.5, row));
    return row;
}

// A column for one kind of row, so that each kind is kept apart in its card.
QVBoxLayout* rowColumn(QVBoxLayout* rows, QWidget* card)
{
    auto* column = new QWidget(card);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rows->addWidget(column);
    return layout;
}

// The pipeline's cells in as many columns of at least 170 px as fit, 10 px apart.
class AdaptiveGrid final : public QWidget
{
public:
    explicit AdaptiveGrid(QWidget* parent)
        : QWidget(parent)
        , m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(12, 12, 12, 12);
        m_grid->setSpacing(10);
    }

    void addCell(QWidget* cell)
    {
        cell->setParent(this);
        m_cells << cell;
        relayOut();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        relayOut();
    }

private:
    void relayOut()
    {
        const int columns = std::max(1, (width() - 24 + 10) / (170 + 10));
        if (columns == m_columns && m_laidOut == m_cells.size())
            return;
        m_columns = columns;
        m_laidOut = int(m_cells.size());
        for (QWidget* cell : std::as_const(m_cells))
            m_grid->removeWidget(cell);
        for (int i = 0; i < m_cells.size(); ++i)
            m_grid->addWidget(m_cells[i], i / columns, i % columns);
        for (int c = 0; c < 8; ++c)
            m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    }

    QGridLayout* m_grid;
    QList<QWidget*> m_cells;
    int m_columns = 0;
    int m_laidOut = 0;
};

class PipelineCell final : public QWidget
{
public:
    PipelineCell(const CRMPipelineStageSummary& summary, QWidget* parent)
        : QWidget(parent)
    {
        setMinimumWidth(170);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->addWidget(new WorkText(summary.stage, AppFont::ui(12, QFont::DemiBold), QorvTheme::foreground(), 1, this),
                       1);
        top->addWidget(new WorkText(QString::number(summary.dealCount), AppFont::ui(11, QFont::DemiBold),
                                    QorvTheme::muted(), 1, this));
        layout->addLayout(top);
        layout->addWidget(new WorkText(OpsRules::money(summary.totalValue), AppFont::ui(18, QFont::DemiBold),
                                       QorvTheme::foreground(), 1, this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        painter.setPen(QPen(QorvTheme::border().resolve(appearance), 0.5));
        painter.setBrush(QorvTheme::panelSecondary().resolve(appearance));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    }
};
} // namespace

// An Active Work group: its heading, then its items, each kept by its id.
struct OpsHomeWorkGroupSeed
{
    QString id;
    QString title;
    QList<WorkItemRecord> items;

    bool operator==(const OpsHomeWorkGroupSeed&) const = default;
};

namespace {
class WorkGroupRow final : public QWidget
{
public:
    WorkGroupRow(const OpsHomeWorkGroupSeed& seed, RecordRows<WorkItemRecord>::Draw drawItem,
                 std::function<void()> open, QWidget* parent)
        : QWidget(parent)
        , m_seed(seed)
    {
        setObjectName(u"group:"_s + seed.id);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* heading = new QWidget(this);
        auto* headingLayout = new QHBoxLayout(heading);
        headingLayout->setContentsMargins(12, 12, 12, 0);
        m_title = new WorkText(seed.title.toUpper(), AppFont::ui(11, QFont::DemiBold), QorvTheme::muted(), 1, heading);
        headingLayout->addWidget(m_title, 1);
        if (seed.id != u"unassigned"_s) {
            PillButton* button = rowButton(u"Open"_s, false, heading);
            connect(button, &QAbstractButton::clicked, this, std::move(open));
            headingLayout->addWidget(button);
        }
        column->addWidget(heading);
        m_items = std::make_unique<RecordRows<WorkItemRecord>>(
            column, 1, this, [](const WorkItemRecord& item) { return item.id; }, std::move(drawItem));
        m_items->sync(seed.items);
    }

    const OpsHomeWorkGroupSeed& seed() const { return m_seed; }
    void setSeed(const OpsHomeWorkGroupSeed& seed)
    {
        m_seed = seed;
        m_title->setText(seed.title.toUpper());
        m_items->sync(seed.items);
    }

private:
    OpsHomeWorkGroupSeed m_seed;
    WorkText* m_title;
    std::unique_ptr<RecordRows<WorkItemRecord>> m_items;
};
} // namespace

// The cards' parts that refreshes update: counts, empty texts and the rows kept by their ids.
struct OpsHomeScreen::Rows
{
    WorkText* decisionsCount = nullptr;
    QWidget* decisionsEmpty = nullptr;
    std::unique_ptr<RecordRows<WorkDecisionRecord>> decisions;
    std::unique_ptr<RecordRows<OpsAskRow>> asks;
    WorkText* workCount = nullptr;
    QWidget* workEmpty = nullptr;
    std::unique_ptr<KeyedRows<OpsHomeWorkGroupSeed, WorkGroupRow>> groups;
    WorkText* pipelineCount = nullptr;
    QWidget* pipelineEmpty = nullptr;
    QVBoxLayout* pipelineLayout = nullptr;
    QWidget* pipelineGrid = nullptr;
    QList<CRMPipelineStageSummary> shownPipeline;
};

OpsHomeScreen::OpsHomeScreen(OpsHomeController* controller, const ThemeColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_accent(accent)
    , m_rows(std::make_unique<Rows>())
{
    controller->setParent(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Tab goes to the page's controls, and the page scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new WorkText(u"Ops"_s, AppFont::serif(28, QFont::DemiBold), QorvTheme::foreground(), 1, page));
    titles->addWidget(new WorkText(u"Real local decisions, work, asks, and synced pipeline."_s, AppFont::ui(13),
                                   QorvTheme::muted(), 1, page));
    header->addLayout(titles, 1);
    for (const auto& [title, symbol, flow] :
         { std::tuple { u"Process"_s, u"square.stack.3d.up"_s, OpsHomeCreateFlow::Process },
           std::tuple { u"Work Item"_s, u"checklist"_s, OpsHomeCreateFlow::Item },
           std::tuple { u"Ask"_s, u"questionmark.bubble"_s, OpsHomeCreateFlow::Ask } }) {
        auto* button = new PillButton(
            title, flow == OpsHomeCreateFlow::Process ? PillButton::primaryColors() : PillButton::secondaryColors(),
            page);
        button->setObjectName(title);
        button->setSymbol(symbol);
        button->setHeight(30);
        connect(button, &QAbstractButton::clicked, m_controller, [this, flow] { m_controller->beginCreate(flow); });
        header->addWidget(button);
    }
    layout->addLayout(header);

    m_message = new MessageBar(page);
    connect(m_message, &MessageBar::dismissRequested, m_message, [this] { m_message->setText({}); });
    connect(m_controller, &OpsHomeController::errorOccurred, m_message, &MessageBar::setText);
    connect(m_controller, &OpsHomeController::errorCleared, m_message, [this] { m_message->setText({}); });
    m_message->addLyingOver(layout);

    // Each card: its title and count, a divider, the text shown while it is empty, then its rows.
    const auto addCard = [&](QWidget*& card, const QString& name, const QString& title, WorkText*& count,
                             QWidget*& empty, const QString& emptyTitle, const QString& emptyDetail) {
        QVBoxLayout* rows = nullptr;
        card = opsCard(page, rows);
        card->setObjectName(name);
        QWidget* content = rows->parentWidget();
        rows->addWidget(sectionHeader(title, count, content));
        rows->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, content));
        empty = new EmptyState(emptyTitle, emptyDetail, content);
        rows->addWidget(empty);
        layout->addWidget(card);
        return rows;
    };
    Rows& rows = *m_rows;
    QVBoxLayout* decisions = addCard(m_decisions, u"needsDecision"_s, u"Needs Decision"_s, rows.decisionsCount,
                                     rows.decisionsEmpty, u"No decisions yet"_s,
                                     u"Decisions appear when an agent proposes one. Asks appear when ops_ask creates "
                                     u"an open question."_s);
    rows.decisions = std::make_unique<RecordRows<WorkDecisionRecord>>(
        rowColumn(decisions, decisions->parentWidget()), 0, decisions->parentWidget(),
        [](const WorkDecisionRecord& decision) { return decision.id; },
        [this](const WorkDecisionRecord& decision, QWidget* into) { return decisionRow(decision, into); });
    rows.asks = std::make_unique<RecordRows<OpsAskRow>>(
        rowColumn(decisions, decisions->parentWidget()), 0, decisions->parentWidget(),
        [](const OpsAskRow& ask) { return ask.id; },
        [this](const OpsAskRow& ask, QWidget* into) { return askRow(ask, into); });

    QVBoxLayout* work
        = addCard(m_work, u"activeWork"_s, u"Active Work"_s, rows.workCount, rows.workEmpty, u"No active ops work"_s,
                  u"Work appears when an agent or the New Work Item flow creates a work_item row."_s);
    QWidget* workContent = work->parentWidget();
    rows.groups = std::make_unique<KeyedRows<OpsHomeWorkGroupSeed, WorkGroupRow>>(
        rowColumn(work, workContent), 0, [this, workContent](const OpsHomeWorkGroupSeed& seed) {
            return new WorkGroupRow(
                seed, [this](const WorkItemRecord& item, QWidget* into) { return itemRow(item, into); },
                [this] { emit moduleRequested(u"terminalChat"_s); }, workContent);
        });

    rows.pipelineLayout = addCard(m_pipeline, u"pipeline"_s, u"Pipeline Snapshot"_s, rows.pipelineCount,
                                  rows.pipelineEmpty, u"No local pipeline yet"_s,
                                  u"Deals appear when CRM sync writes crm_deal rows with stage and value."_s);
    layout->addStretch(1);

    rows.decisions->setAfterHold([this] { refresh(); });
    rows.asks->setAfterHold([this] { refresh(); });
    rows.groups->setAfterHold([this] { refresh(); });
    connect(m_controller, &OpsHomeController::snapshotChanged, this, &OpsHomeScreen::refresh);
    connect(m_controller, &OpsHomeController::createChanged, this, &OpsHomeScreen::syncSheets);
    connect(m_controller, &OpsHomeController::answerChanged, this, &OpsHomeScreen::syncSheets);
    refresh();
}

OpsHomeScreen::~OpsHomeScreen() = default;

OpsHomeCreateSheet* OpsHomeScreen::createSheet() const
{
    return m_createSheet;
}

OpsAskAnswerSheet* OpsHomeScreen::answerSheet() const
{
    return m_answerSheet;
}

void OpsHomeScreen::refresh()
{
    const OpsHomeSnapshot& snapshot = m_controller->snapshot();
    Rows& rows = *m_rows;
    rows.decisionsCount->setText(QString::number(m_controller->needsDecisionCount()) + u" open"_s);
    rows.decisions->sync(snapshot.pendingDecisions.mid(0, OpsHomeController::rowsShown));
    rows.asks->sync(snapshot.openAsks.mid(0, OpsHomeController::rowsShown));
    // Rows waiting under the pointer for it to leave still show: the empty text would push them down.
    rows.decisionsEmpty->setVisible(rows.decisions->count() == 0 && rows.asks->count() == 0);

    rows.workCount->setText(QString::number(snapshot.openItemTotal) + u" open"_s);
    QList<OpsHomeWorkGroupSeed> groups;
    for (const OpsHomeController::WorkGroup& group : m_controller->workGroups())
        groups.append({ group.key, group.title, group.items.mid(0, OpsHomeController::rowsShown) });
    rows.groups->sync(groups);
    rows.workEmpty->setVisible(rows.groups->rows().isEmpty());

    rows.pipelineCount->setText(QString::number(m_controller->pipelineDeals()) + u" deals - "_s
                                + OpsRules::money(m_controller->pipelineValue()));
    rows.pipelineEmpty->setVisible(snapshot.pipeline.isEmpty());
    if (rows.shownPipeline != snapshot.pipeline || !rows.pipelineGrid) {
        rows.shownPipeline = snapshot.pipeline;
        auto* grid = new AdaptiveGrid(m_pipeline);
        for (const CRMPipelineStageSummary& summary : snapshot.pipeline)
            grid->addCell(new PipelineCell(summary, grid));
        grid->setVisible(!snapshot.pipeline.isEmpty());
        if (rows.pipelineGrid) {
            delete rows.pipelineLayout->replaceWidget(rows.pipelineGrid, grid);
            delete rows.pipelineGrid;
        } else {
            rows.pipelineLayout->addWidget(grid);
        }
        rows.pipelineGrid = grid;
    }
}

QWidget* OpsHomeScreen::decisionRow(const WorkDecisionRecord& decision, QWidget* parent)
{
    const QString detail = !decision.proposal.isEmpty() ? decision.proposal
        : !decision.rationale.isEmpty()                 ? decision.rationale
                                                        : u"Awaiting approval."_s;
    PillButton* approve = rowButton(u"Approve"_s, true, nullptr);
    PillButton* reject = rowButton(u"Reject"_s, false, nullptr);
    RowButtons::setOutcome(approve, u"approved"_s);
    RowButtons::setOutcome(reject, u"rejected"_s);
    connect(approve, &QAbstractButton::clicked, m_controller,
            [this, decision] { m_controller->decide(decision, true); });
    connect(reject, &QAbstractButton::clicked, m_controller,
            [this, decision] { m_controller->decide(decision, false); });
    QWidget* row
        = listRow(u"checkmark.seal"_s, m_accent, OutsideText::line(decision.title), detail, 2,
                  { new StatusPill(decision.risk.isEmpty() ? u"normal"_s : decision.risk), approve, reject }, parent);
    row->setObjectName(decision.id);
    return row;
}

QWidget* OpsHomeScreen::askRow(const OpsAskRow& ask, QWidget* parent)
{
    PillButton* answer = rowButton(u"Answer"_s, true, nullptr);
    connect(answer, &QAbstractButton::clicked, m_controller, [this, ask] { m_controller->beginAnswer(ask); });
    QWidget* row = listRow(u"questionmark.bubble"_s, m_accent, ask.question,
                           ask.projectSlug.isEmpty() ? u"ops ask"_s : ask.projectSlug, 1,
                           { new StatusPill(ask.urgency.isEmpty() ? u"normal"_s : ask.urgency), answer }, parent);
    row->setObjectName(ask.id);
    return row;
}

QWidget* OpsHomeScreen::itemRow(const WorkItemRecord& item, QWidget* parent)
{
    const QString next = OpsRules::nextStatus(item.status);
    PillButton* advance = rowButton(OpsRules::advanceLabel(next), next == u"done"_s, nullptr);
    RowButtons::setOutcome(advance, next);
    connect(advance, &QAbstractButton::clicked, m_controller, [this, item] { m_controller->advance(item); });
    const QString detail = !item.summary.isEmpty() ? item.summary : item.kind + u" - "_s + item.priority;
    QWidget* row = listRow({}, m_accent, WorkSeeds::itemTitle(item), detail, 2,
                           { new StatusPill(item.status.isEmpty() ? u"open"_s : item.status), advance }, parent);
    row->setObjectName(item.id);
    return row;
}

void OpsHomeScreen::syncSheets()
{
    const std::optional<OpsHomeCreateFlow> flow = m_controller->createFlow();
    if (m_createSheet && (!flow || m_createSheet->flow() != *flow)) {
        // The sheet may be inside its own button's signal: let it finish before it goes.
        m_createSheet->hide();
        m_createSheet->deleteLater();
        m_createSheet = nullptr;
    }
    if (flow && !m_createSheet) {
        m_createSheet = new OpsHomeCreateSheet(*flow, m_controller, this);
        m_createSheet->open();
    }
    if (m_answerSheet && !m_controller->answeringAsk()) {
        m_answerSheet->hide();
        m_answerSheet->deleteLater();
        m_answerSheet = nullptr;
    }
    if (m_controller->answeringAsk() && !m_answerSheet) {
        m_answerSheet = new OpsAskAnswerSheet(m_controller, this);
        m_answerSheet->open();
    }
}

void OpsHomeScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
}

void OpsHomeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_controller->appeared();
}

void OpsHomeScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_controller->disappeared();
}
