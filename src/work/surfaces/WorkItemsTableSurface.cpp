#include "work/surfaces/WorkItemsTableSurface.h"

#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/EmptyState.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkColors.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

constexpr int headingHeight = 32;
constexpr int rowHeight = 44;

QWidget* cell(QWidget* content, int height, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(content, 1, Qt::AlignVCenter);
    box->setFixedHeight(height);
    // Every column gets the same share of the width, whatever its content.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return box;
}
} // namespace

// One item of the table and the rule under it.
class WorkItemsTableRow final : public QWidget
{
public:
    WorkItemsTableRow(const WorkItemSeed& item, const QColor& accent, QWidget* parent)
        : QWidget(parent)
        , m_accent(accent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* cells = new QHBoxLayout;
        cells->setSpacing(0);
        m_title = new WorkText({}, AppFont::ui(12.2, QFont::DemiBold), QorvTheme::foreground(), 1);
        m_owner = new WorkText({}, AppFont::ui(12.2), QorvTheme::muted(), 1);
        m_status = new WorkBadge({}, accent);
        auto* statusBox = new QWidget;
        auto* statusLayout = new QHBoxLayout(statusBox);
        statusLayout->setContentsMargins(0, 0, 0, 0);
        statusLayout->addWidget(m_status);
        statusLayout->addStretch(1);
        m_next = new WorkText({}, AppFont::ui(12.2), QorvTheme::muted(), 1);
        for (QWidget* content : { static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_owner), statusBox,
                                  static_cast<QWidget*>(m_next) })
            cells->addWidget(cell(content, rowHeight, this), 1);
        column->addLayout(cells);
        column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.5, this));
        setSeed(item);
    }

    const WorkItemSeed& seed() const { return m_item; }
    void setSeed(const WorkItemSeed& item)
    {
        m_item = item;
        // A field counts as empty only without characters: blanks are shown as they are.
        m_title->setText(item.title);
        m_owner->setText(item.owner.isEmpty() ? item.kind : item.owner);
        m_status->setText(item.status);
        m_status->setColor(QColor::fromRgb(WorkColors::statusColor(item.status, m_accent.rgb() & 0xFFFFFF)));
        m_next->setText(item.summary.isEmpty() ? item.priority : item.summary);
    }
    QStringList texts() const { return { m_title->text(), m_owner->text(), m_status->text(), m_next->text() }; }

private:
    WorkItemSeed m_item;
    QColor m_accent;
    WorkText* m_title;
    WorkText* m_owner;
    WorkBadge* m_status;
    WorkText* m_next;
};

const QStringList& WorkItemsTableSurface::columnHeadings()
{
    static const QStringList headings = { u"Title"_s, u"Owner"_s, u"Status"_s, u"Next"_s };
    return headings;
}

WorkItemsTableSurface::WorkItemsTableSurface(const QString& title, const QString& emptyTitle,
                                             const QString& emptySubtitle, const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_accent(accent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new WorkBox(WorkPaint { .fill = QorvTheme::panelSecondary() }, content);
    header->setFixedHeight(38);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(11, 0, 11, 0);
    m_title = new WorkText(title, AppFont::ui(13, QFont::DemiBold), QorvTheme::foreground(), 1, header);
    headerRow->addWidget(m_title, 1);
    m_count = new WorkBadge(u"0"_s, accent, header);
    headerRow->addWidget(m_count);
    column->addWidget(header);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, content));

    auto* emptyBox = new QWidget(content);
    auto* emptyLayout = new QVBoxLayout(emptyBox);
    emptyLayout->setContentsMargins(12, 12, 12, 12);
    m_empty = new EmptyState(emptyTitle, emptySubtitle, accent, emptyBox);
    emptyLayout->addWidget(m_empty);
    column->addWidget(emptyBox);

    m_table = new QWidget(content);
    m_rowsLayout = new QVBoxLayout(m_table);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    auto* headings = new QHBoxLayout;
    headings->setSpacing(0);
    for (const QString& heading : columnHeadings()) {
        headings->addWidget(
            cell(new WorkText(heading.toUpper(), AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1),
                 headingHeight, m_table),
            1);
    }
    m_rowsLayout->addLayout(headings);
    column->addWidget(m_table);
    m_rows = std::make_unique<KeyedRows<WorkItemSeed, WorkItemsTableRow>>(
        m_rowsLayout, 1, [this](const WorkItemSeed& item) { return new WorkItemsTableRow(item, m_accent, m_table); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jexGlassCard(content, 8));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    setItems(WorkItemList {});
}

WorkItemsTableSurface::~WorkItemsTableSurface() = default;

void WorkItemsTableSurface::setItems(const WorkItemList& list)
{
    const QList<WorkItemSeed>& items = list.items;
    m_items = items;
    m_count->setText(QString::number(std::max<qsizetype>(list.total, items.size())));
    m_empty->parentWidget()->setVisible(items.isEmpty());
    m_table->setVisible(!items.isEmpty());
    m_rows->sync(items);
}

void WorkItemsTableSurface::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString WorkItemsTableSurface::title() const
{
    return m_title->text();
}

QString WorkItemsTableSurface::countText() const
{
    return m_count->text();
}

QList<QStringList> WorkItemsTableSurface::rowTexts() const
{
    QList<QStringList> texts;
    for (const WorkItemsTableRow* row : m_rows->rows())
        texts << row->texts();
    return texts;
}

bool WorkItemsTableSurface::showsEmptyState() const
{
    return !m_empty->parentWidget()->isHidden();
}
