#include "work/surfaces/WorkQueueCard.h"

#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/EmptyState.h"
#include "ui/QorvTheme.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

WorkQueueCard::WorkQueueCard(const QString& title, QWidget* empty, QWidget* parent)
    : WorkBox(WorkPaint { .fill = QorvTheme::panel(), .stroke = QorvTheme::border(), .radius = 8 }, parent)
    , m_title(new WorkText(title, AppFont::ui(13, QFont::DemiBold), QorvTheme::foreground(), 1))
    , m_badge(new WorkBadge({}, QColor()))
    , m_rows(new QVBoxLayout)
    , m_empty(empty)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* header = new WorkBox(WorkPaint { .fill = QorvTheme::panelSecondary() }, this);
    header->setFixedHeight(38);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(11, 0, 11, 0);
    headerRow->addWidget(m_title, 1);
    headerRow->addWidget(m_badge);
    column->addWidget(header);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    empty->setParent(this);
    column->addWidget(empty);
    column->addStretch(1);
}

QWidget* WorkQueueCard::paddedEmptyState(const QString& title, const QString& subtitle, const QColor& accent)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new EmptyState(title, subtitle, accent, box));
    return box;
}

QString WorkQueueCard::title() const
{
    return m_title->text();
}

QString WorkQueueCard::badgeText() const
{
    return m_badge->text();
}

QColor WorkQueueCard::badgeColor() const
{
    return m_badge->color();
}

void WorkQueueCard::setBadge(const QString& text, const QColor& color)
{
    m_badge->setText(text);
    m_badge->setColor(color);
}

void WorkQueueCard::showEmpty(bool empty)
{
    m_empty->setVisible(empty);
}

bool WorkQueueCard::showsEmpty() const
{
    return !m_empty->isHidden();
}
