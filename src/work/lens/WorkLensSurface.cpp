#include "work/lens/WorkLensSurface.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/ArrowRows.h"
#include "ui/ClearLayoutLater.h"
#include "ui/ClickArea.h"
#include "ui/ContactAvatar.h"
#include "ui/Divider.h"
#include "ui/FocusChain.h"
#include "ui/FocusOutline.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/PillButton.h"
#include "ui/PlatformBadge.h"
#include "ui/QorvTheme.h"
#include "ui/StatusPill.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"
#include "work/console/WorkSeeds.h"
#include "work/kit/WorkText.h"
#include "work/lens/WorkLensRules.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
using namespace Qt::StringLiterals;

// Posted at low priority for the next screenful of conversations and work groups, from the paint of the last one.
const QEvent::Type moreWorkEvent = QEvent::Type(QEvent::registerEventType());
// How long the lens waits for its first read before it shows itself without it.
constexpr int revealAfterMs = 250;
// A conversation row is at least this high: a screenful of them is made in one turn of the event loop.
constexpr int conversationRowHeight = 60;
// A work row is at least this high: a screenful of them is made in one turn of the event loop.
constexpr int workRowHeight = 55;

struct LensTexts
{
    QString subtitle;
    QString emptyConversationsTitle;
    QString emptyConversationsDetail;
    QString emptyWorkTitle;
    QString emptyWorkDetail;
};

LensTexts textsOf(WorkLens lens)
{
    if (lens == WorkLens::Cx)
        return { u"Client contacts, delivery conversations, and open delivery work."_s,
                 u"No CX client conversations yet"_s,
                 u"Appears when client conversations sync to unified_conversation."_s, u"No CX work yet"_s,
                 u"Appears when delivery work_item rows exist for client work."_s };
    return { u"Contacts, conversations, deals, drafts, and outreach work."_s, u"No GTM conversations yet"_s,
             u"Appears when LinkedIn, email, or outreach conversations sync locally."_s, u"No GTM work yet"_s,
             u"Appears when a deal, draft, or campaign item exists."_s };
}

// A filled, hairline-outlined rounded rectangle behind the filter field and the key figures.
class Tile final : public QWidget
{
public:
    explicit Tile(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        painter.setPen(QPen(QorvHairline::color(appearance), 0.5));
        painter.setBrush(QorvTheme::panelSecondary().resolve(appearance));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    }
};

// The lens symbol on the lens colour at 14 %, in a 30 px rounded square.
class LensSymbol final : public QWidget
{
public:
    LensSymbol(const QString& symbol, const ThemeColor& color, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_color(color)
    {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_color.resolve(QorvTheme::appearanceOf(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(color, 0.14));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        Icon::paint(painter, QRectF(rect()), m_symbol, color, 15);
    }

private:
    QString m_symbol;
    ThemeColor m_color;
};

class PanelBackground final : public QWidget
{
public:
    explicit PanelBackground(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QorvTheme::panel().resolve(QorvTheme::appearanceOf(this)));
    }
};

QWidget* lensEmpty(const QString& title, const QString& detail, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setMinimumHeight(130);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(5);
    layout->addStretch(1);
    auto* titleText = new WorkText(title, AppFont::ui(13, QFont::DemiBold), QorvTheme::foreground(), 0, box);
    layout->addWidget(titleText, 0, Qt::AlignHCenter);
    // Its lines centred under the title: a clamped text draws them from the left edge.
    auto* detailText = new TextLabel(detail, AppFont::ui(12), TextLabel::Tone::Muted, box);
    detailText->setObjectName(u"emptyDetail"_s);
    detailText->setWordWrap(true);
    detailText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(detailText);
    layout->addStretch(1);
    return box;
}

// The scroll area gives a list its new height only once the list's layout request comes round, after the paint: until
// then rows just made would be drawn squeezed into the old height.
void fitToRows(QVBoxLayout* rows)
{
    QWidget* list = rows->parentWidget();
    const int height
        = rows->hasHeightForWidth() ? rows->totalHeightForWidth(list->width()) : rows->totalSizeHint().height();
    if (height > list->height())
        list->resize(list->width(), height);
}

QScrollArea* scrollOf(QWidget* parent, QVBoxLayout*& rows)
{
    auto* scroll = new QScrollArea(parent);
    // Tab reaches one row of the list and the arrows the others, and the list scrolls to the one they reach; the list
    // itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    ArrowRows::install(content);
    return scroll;
}
} // namespace

WorkLensSurface::WorkLensSurface(WorkLensController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    controller->setParent(this);
    const WorkLens lens = controller->lens();
    const ThemeColor color = ThemeColor::fixed(workLensRgb(lens));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* inspector = new PanelBackground(this);
    inspector->setMinimumWidth(300);
    inspector->setMaximumWidth(380);
    auto* inspectorLayout = new QVBoxLayout(inspector);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    inspectorLayout->setSpacing(0);
    auto* top = new QVBoxLayout;
    top->setContentsMargins(14, 14, 14, 14);
    top->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(9);
    header->addWidget(new LensSymbol(workLensIcon(lens), color, inspector), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new WorkText(workLensDisplayName(lens), AppFont::serif(24, QFont::DemiBold),
                                   QorvTheme::foreground(), 1, inspector));
    titles->addWidget(new WorkText(textsOf(lens).subtitle, AppFont::ui(12), QorvTheme::muted(), 2, inspector));
    header->addLayout(titles, 1);
    top->addLayout(header);

    auto* searchTile = new Tile(inspector);
    searchTile->setFixedHeight(30);
    auto* searchLayout = new QHBoxLayout(searchTile);
    searchLayout->setContentsMargins(10, 0, 10, 0);
    searchLayout->setSpacing(7);
    searchLayout->addWidget(new SymbolLabel(u"magnifyingglass"_s, QorvTheme::muted(), 11, searchTile));
    m_search = new QLineEdit(searchTile);
    m_search->setFrame(false);
    m_search->setFont(AppFont::ui(12));
    ThemeTint::seeThrough(m_search);
    m_search->setPlaceholderText(u"Filter "_s + workLensDisplayName(lens) + u"..."_s);
    searchLayout->addWidget(m_search, 1);
    FocusOutline::around(m_search, searchTile, 8);
    top->addWidget(searchTile);

    m_metrics = new QGridLayout;
    m_metrics->setSpacing(8);
    // Two columns of one width: a tile's size hint would give a long label's column the other's room.
    m_metrics->setColumnStretch(0, 1);
    m_metrics->setColumnStretch(1, 1);
    top->addLayout(m_metrics);
    inspectorLayout->addLayout(top);
    inspectorLayout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, inspector));
    m_conversationHeader = new QWidget(inspector);
    m_conversationHeader->setFixedHeight(34);
    inspectorLayout->addWidget(m_conversationHeader);
    inspectorLayout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, inspector));
    inspectorLayout->addWidget(scrollOf(inspector, m_conversations), 1);
    outer->addWidget(inspector, 34);
    auto* divider = new Divider(Qt::Vertical, QorvTheme::border(), 1.0, this);
    outer->addWidget(divider);

    auto* workPanel = new QWidget(this);
    auto* workLayout = new QVBoxLayout(workPanel);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    auto* workHeader = new QHBoxLayout;
    workHeader->setContentsMargins(18, 18, 18, 18);
    workHeader->setSpacing(12);
    auto* workTitles = new QVBoxLayout;
    workTitles->setSpacing(3);
    const QString module = workLensModule(lens);
    workTitles->addWidget(new WorkText(workLensDisplayName(lens) + u" Work"_s, AppFont::serif(26, QFont::DemiBold),
                                       QorvTheme::foreground(), 1, workPanel));
    workTitles->addWidget(
        new WorkText(u"Same local work_item primitive as Ops Active Work, filtered to module="_s + module + u"."_s,
                     AppFont::ui(12.5), QorvTheme::muted(), 2, workPanel));
    workHeader->addLayout(workTitles, 1);
    auto* console = new PillButton(u"Open Work Console"_s, PillButton::primaryColors(), workPanel);
    console->setObjectName(u"openWorkConsole"_s);
    console->setSymbol(u"square.stack.3d.up"_s);
    console->setHeight(30);
    auto* approvals = new PillButton(u"Approvals"_s, PillButton::secondaryColors(), workPanel);
    approvals->setObjectName(u"approvals"_s);
    approvals->setSymbol(u"checkmark.seal"_s);
    approvals->setHeight(30);
    workHeader->addWidget(console);
    workHeader->addWidget(approvals);
    workLayout->addLayout(workHeader);
    workLayout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, workPanel));
    workLayout->addWidget(scrollOf(workPanel, m_work), 1);
    m_work->setContentsMargins(16, 16, 16, 16);
    m_work->setSpacing(12);
    outer->addWidget(workPanel, 66);

    connect(console, &QAbstractButton::clicked, m_controller, [this] { m_controller->openModuleWorkConsole(); });
    connect(approvals, &QAbstractButton::clicked, m_controller, [this] { m_controller->openApprovals(); });
    connect(m_search, &QLineEdit::textChanged, m_controller, &WorkLensController::setSearch);
    connect(m_controller, &WorkLensController::changed, this, &WorkLensSurface::refresh);
    // Until its first read is in, the lens shows its background: drawn before, it would show empty lists, only to be
    // laid out and drawn again a moment later with its rows. A read that takes long shows the lens as it is.
    m_panels = { inspector, divider, workPanel };
    if (!m_controller->loaded()) {
        for (QWidget* panel : std::as_const(m_panels))
            panel->hide();
        QTimer::singleShot(revealAfterMs, this, &WorkLensSurface::reveal);
    }
    refresh();
}

void WorkLensSurface::reveal()
{
    for (QWidget* panel : std::as_const(m_panels))
        panel->show();
    // Shown before its first read, the lens had no control to take the focus and took it itself, where no one sees it.
    if (window()->focusWidget() == this)
        m_search->setFocus(Qt::OtherFocusReason);
}

QStringList WorkLensSurface::conversationTitles() const
{
    QStringList titles;
    for (const InboxGlanceRow& row : m_shownConversations)
        titles << row.title;
    return titles;
}

QStringList WorkLensSurface::groupHeadings() const
{
    QStringList headings;
    for (const QString& key : m_shownGroups)
        headings << m_controller->titleForContext(key).toUpper();
    return headings;
}

void WorkLensSurface::refresh()
{
    fillMetrics();
    fillConversations();
    fillWork();
    m_filled = true;
    if (m_controller->loaded())
        reveal();
}

void WorkLensSurface::fillMetrics()
{
    QList<QStringList> metrics;
    for (const WorkLensMetric& metric : m_controller->metrics())
        metrics << QStringList { metric.label, metric.value, metric.icon };
    if (m_filled && metrics == m_shownMetrics)
        return;
    m_shownMetrics = metrics;
    clearLayoutLater(m_metrics);
    const ThemeColor color = ThemeColor::fixed(workLensRgb(m_controller->lens()));
    QWidget* owner = m_conversationHeader->parentWidget();
    for (int i = 0; i < metrics.size(); ++i) {
        auto* tile = new Tile(owner);
        tile->setObjectName(u"metric"_s);
        tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* layout = new QVBoxLayout(tile);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(6);
        layout->addWidget(new SymbolLabel(metrics[i][2], color, 11, tile));
        layout->addWidget(
            new WorkText(metrics[i][1], AppFont::ui(18, QFont::DemiBold), QorvTheme::foreground(), 1, tile));
        layout->addWidget(
            new WorkText(metrics[i][0].toUpper(), AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1, tile));
        m_metrics->addWidget(tile, i / 2, i % 2);
    }
}

void WorkLensSurface::fillConversations()
{
    const QList<InboxGlanceRow> rows = m_controller->conversations();
    if (m_filled && rows == m_shownConversations)
        return;
    m_shownConversations = rows;
    delete m_conversationHeader->layout();
    qDeleteAll(m_conversationHeader->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    auto* headerLayout = new QHBoxLayout(m_conversationHeader);
    headerLayout->setContentsMargins(12, 0, 12, 0);
    headerLayout->addWidget(new WorkText(u"CONTACTS + CONVERSATIONS"_s, AppFont::ui(10.5, QFont::DemiBold),
                                         QorvTheme::muted(), 1, m_conversationHeader),
                            1);
    headerLayout->addWidget(new WorkText(m_controller->conversationCount(), AppFont::ui(10.5), QorvTheme::muted(), 1,
                                         m_conversationHeader));

    clearLayoutLater(m_conversations);
    m_unbuiltConversations.clear();
    QWidget* list = m_conversations->parentWidget();
    if (rows.isEmpty()) {
        const LensTexts texts = textsOf(m_controller->lens());
        m_conversations->addWidget(lensEmpty(texts.emptyConversationsTitle, texts.emptyConversationsDetail, list));
        m_conversations->addStretch(1);
        return;
    }
    m_conversations->addStretch(1);
    m_unbuiltConversations = rows;
    buildConversations();
}

void WorkLensSurface::buildConversations()
{
    // Made a screenful at a time, as the work rows are.
    QWidget* list = m_conversations->parentWidget();
    const int perTurn = std::max(8, height() / conversationRowHeight + 1);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int made = 0; made < perTurn && !m_unbuiltConversations.isEmpty(); ++made) {
        const InboxGlanceRow row = m_unbuiltConversations.takeFirst();
        auto* item = new ClickArea([this, row] { m_controller->openConversation(row); }, list);
        item->setObjectName(row.id);
        item->setAccessibleName(OutsideText::line(row.title));
        auto* layout = new QHBoxLayout(item);
        layout->setContentsMargins(12, 9, 12, 9);
        layout->setSpacing(9);
        layout->addWidget(new ContactAvatar(row.title, 28, QString(), QString(), item), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        titleRow->addWidget(new WorkText(OutsideText::line(row.title), AppFont::ui(12.5, QFont::DemiBold),
                                         QorvTheme::foreground(), 1, item),
                            1);
        titleRow->addWidget(new PlatformBadge(row.channel, 16, item));
        texts->addLayout(titleRow);
        texts->addWidget(new WorkText(row.preview.isEmpty() ? u"No recent message preview."_s : row.preview,
                                      AppFont::ui(11), QorvTheme::muted(), 2, item));
        const QString when = row.lastTs >= 1
            ? WorkLensRules::relativeDate(QDateTime::fromMSecsSinceEpoch(row.lastTs, Qt::UTC), now, QLocale())
            : u"-"_s;
        texts->addWidget(new WorkText(when, AppFont::ui(10.5), QorvTheme::muted(), 1, item));
        layout->addLayout(texts, 1);
        // Above the closing stretch.
        m_conversations->insertWidget(m_conversations->count() - 1, item);
        m_conversations->insertWidget(m_conversations->count() - 1,
                                      new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, list));
    }
    fitToRows(m_conversations);
    ArrowRows::settle(list);
    FocusChain::keepInPlace(list);
}

void WorkLensSurface::postMore()
{
    if ((!m_unbuiltGroups.isEmpty() || !m_unbuiltConversations.isEmpty()) && !std::exchange(m_moreWorkPosted, true))
        QCoreApplication::postEvent(this, new QEvent(moreWorkEvent), Qt::LowEventPriority);
}

void WorkLensSurface::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
    // The rows just made are being painted (the lens draws the background under its lists): the next screenful is
    // asked for now. Posted as they were made, it came round before this paint, which then laid out and drew it too.
    postMore();
}

void WorkLensSurface::fillWork()
{
    const QList<WorkItemRecord> items = m_controller->workItems();
    const QStringList keys = m_controller->groupedWorkKeys();
    // A group's count can change past the loaded items while they stay the same.
    QStringList counts;
    for (const QString& key : keys)
        counts << m_controller->groupCount(key);
    if (m_filled && items == m_shownItems && keys == m_shownGroups && counts == m_shownGroupCounts)
        return;
    m_shownItems = items;
    m_shownGroups = keys;
    m_shownGroupCounts = counts;
    m_unbuiltGroups.clear();
    m_growingGroup = nullptr;
    clearLayoutLater(m_work);
    QWidget* list = m_work->parentWidget();
    if (items.isEmpty()) {
        const LensTexts texts = textsOf(m_controller->lens());
        m_work->addWidget(lensEmpty(texts.emptyWorkTitle, texts.emptyWorkDetail, list), 1);
        return;
    }
    m_work->addStretch(1);
    m_unbuiltGroups = keys;
    buildWorkGroups();
}

bool WorkLensSurface::event(QEvent* event)
{
    if (event->type() == moreWorkEvent) {
        m_moreWorkPosted = false;
        if (!m_unbuiltConversations.isEmpty())
            buildConversations();
        if (!m_unbuiltGroups.isEmpty())
            buildWorkGroups();
        return true;
    }
    return QWidget::event(event);
}

void WorkLensSurface::buildWorkGroups()
{
    // A few hundred rows take a few hundred milliseconds to make and lay out: they are made a screenful at a time,
    // the first at once and each further one after the paint the last one asked for, so the lens shows its first
    // rows at once and stays responsive while the rest are made below them. A long group is cut between screenfuls:
    // its card grows as its rows come.
    QWidget* list = m_work->parentWidget();
    const ThemeColor color = ThemeColor::fixed(workLensRgb(m_controller->lens()));
    // The surface's height bounds the list's, which is not laid out yet when the lens is first filled.
    const int workRowsPerTurn = std::max(8, height() / workRowHeight + 1);
    int made = 0;
    while (!m_unbuiltGroups.isEmpty() && made < workRowsPerTurn) {
        const QString key = m_unbuiltGroups.constFirst();
        const QList<WorkItemRecord> groupItems = m_controller->groupItems(key);
        if (!m_growingGroup) {
            auto* content = new QWidget;
            m_growingGroup = new QVBoxLayout(content);
            m_growingGroup->setContentsMargins(0, 0, 0, 0);
            m_growingGroup->setSpacing(0);
            auto* heading = new QHBoxLayout;
            heading->setContentsMargins(12, 12, 12, 12);
            heading->addWidget(new WorkText(m_controller->titleForContext(key).toUpper(),
                                            AppFont::ui(11, QFont::DemiBold), QorvTheme::muted(), 1, content),
                               1);
            heading->addWidget(new WorkText(m_controller->groupCount(key) + u" open"_s, AppFont::ui(11),
                                            QorvTheme::muted(), 1, content));
            m_growingGroup->addLayout(heading);
            m_growingGroup->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, content));
            m_grownRows = 0;
            GlassFrame* card = jexGlassCard(content, 10);
            card->setParent(list);
            card->setObjectName(u"group:"_s + key);
            // Above the closing stretch.
            m_work->insertWidget(m_work->count() - 1, card);
        }
        QWidget* content = m_growingGroup->parentWidget();
        const qsizetype end = std::min(groupItems.size(), qsizetype(m_grownRows + workRowsPerTurn - made));
        for (; m_grownRows < end; ++m_grownRows, ++made) {
            const WorkItemRecord& item = groupItems.at(m_grownRows);
            auto* row = new ClickArea([this, item] { m_controller->openWorkItem(item); }, content);
            row->setObjectName(item.id);
            row->setAccessibleName(WorkSeeds::itemTitle(item));
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(12, 10, 12, 10);
            layout->setSpacing(10);
            auto* icon = new SymbolLabel(WorkLensRules::itemIcon(item), color, 13, row);
            icon->setFixedWidth(24);
            layout->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(3);
            texts->addWidget(new WorkText(WorkSeeds::itemTitle(item), AppFont::ui(12.5, QFont::DemiBold),
                                          QorvTheme::foreground(), 2, row));
            texts->addWidget(new WorkText(item.summary.isEmpty() ? item.kind : item.summary, AppFont::ui(11),
                                          QorvTheme::muted(), 2, row));
            layout->addLayout(texts, 1);
            layout->addSpacing(10);
            layout->addWidget(new StatusPill(item.priority.isEmpty() ? u"normal"_s : item.priority, row));
            layout->addWidget(new StatusPill(item.status.isEmpty() ? u"open"_s : item.status, row));
            m_growingGroup->addWidget(row);
            m_growingGroup->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, content));
        }
        if (m_grownRows < groupItems.size())
            break;
        m_unbuiltGroups.removeFirst();
        m_growingGroup = nullptr;
    }
    fitToRows(m_work);
    // Each screenful joins the end of the window's Tab order, after those of the other list: the row Tab reaches is
    // put back in its place.
    ArrowRows::settle(list);
    FocusChain::keepInPlace(list);
}

void WorkLensSurface::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_controller->appeared();
}

void WorkLensSurface::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_controller->disappeared();
}
