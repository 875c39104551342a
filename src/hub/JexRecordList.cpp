#include "hub/JexRecordList.h"

#include "base/OutsideText.h"
#include "hub/JexIconTile.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/Divider.h"
#include "ui/EmptyState.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"
#include "ui/StatusPill.h"
#include "ui/TextLabel.h"

#include <QBoxLayout>

namespace {
using namespace Qt::StringLiterals;

// Rows show at most two lines of detail and a few of title: a multi-megabyte text from the shared tables is cut
// before it is laid out.
constexpr qsizetype shownCharacters = 600;

// One row: icon tile, title, detail and footer, then the status pill at the trailing edge.
QWidget* rowLine(const JexListRow& row, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(new JexIconTile(row.icon, 28, 14, 8, line), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* title = new TextLabel(row.title.isEmpty() ? QStringLiteral("Untitled")
                                                    : OutsideText::line(row.title, shownCharacters),
                                AppFont::ui(12.5, QFont::DemiBold), TextLabel::Tone::Foreground, line);
    title->setWordWrap(true);
    column->addWidget(title);
    const QString detailText
        = row.detail.isEmpty() ? QStringLiteral("No details") : OutsideText::shown(row.detail, shownCharacters);
    auto* detail = new TextLabel(detailText, AppFont::ui(11), TextLabel::Tone::Muted, line);
    detail->setWordWrap(true);
    // At most two lines.
    detail->setMaximumHeight(2 * detail->fontMetrics().lineSpacing());
    detail->setToolTip(detailText);
    column->addWidget(detail);
    if (!row.footer.isEmpty()) {
        // One line cut at the width the row gives it, not at a fixed width.
        const QString text = OutsideText::shown(row.footer, shownCharacters);
        auto* footer = new ClampedText(text, AppFont::ui(10.5), QorvTheme::muted(), 1, line);
        footer->setObjectName(QStringLiteral("footer"));
        footer->setToolTip(text);
        column->addWidget(footer);
    }
    layout->addLayout(column, 1);
    layout->addSpacing(12);
    layout->addWidget(new StatusPill(row.status.isEmpty() ? QStringLiteral("open") : row.status,
                                     StatusPill::Look::Glass, QorvTheme::primary(), line),
                      0, Qt::AlignTop);
    return line;
}

} // namespace

// One line and the divider under it.
class JexRecordRow final : public QWidget
{
public:
    JexRecordRow(const JexListRow& seed, QWidget* parent)
        : QWidget(parent)
        , m_seed(seed)
    {
        // Named for its record, so the row of a record can be found.
        setObjectName(u"row:"_s + seed.id);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_line = rowLine(seed, this);
        column->addWidget(m_line);
        column->addWidget(new Divider(Qt::Horizontal, std::nullopt, 0.4, this));
    }

    const JexListRow& seed() const { return m_seed; }
    void setSeed(const JexListRow& seed)
    {
        m_seed = seed;
        QWidget* line = rowLine(seed, this);
        delete layout()->replaceWidget(m_line, line);
        delete m_line;
        m_line = line;
    }

private:
    JexListRow m_seed;
    QWidget* m_line;
};

JexRecordList::JexRecordList(const JexRecordListData& list, QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_heading = new TextLabel(QString(), AppFont::ui(13, QFont::DemiBold), TextLabel::Tone::Foreground, content);
    m_heading->setContentsMargins(12, 12, 12, 12);
    column->addWidget(m_heading);
    column->addWidget(new Divider(Qt::Horizontal, std::nullopt, 0.6, content));
    m_empty = new EmptyState(QString(), content);
    column->addWidget(m_empty);
    m_rows = std::make_unique<KeyedRows<JexListRow, JexRecordRow>>(
        column, column->count(), [content](const JexListRow& row) { return new JexRecordRow(row, content); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jexGlassCard(content, 14));
    setList(list);
}

JexRecordList::~JexRecordList() = default;

void JexRecordList::setList(const JexRecordListData& list)
{
    if (m_heading->text() != list.title)
        m_heading->setText(list.title);
    m_empty->setText(list.emptyText);
    m_empty->setVisible(list.rows.isEmpty());
    m_rows->sync(list.rows);
}
