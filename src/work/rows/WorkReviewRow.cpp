#include "work/rows/WorkReviewRow.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkRowIconButton.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int labelColumn = 74;
} // namespace

WorkReviewRow::WorkReviewRow(int line1Lines, int line2Lines, int spacing, QWidget* parent)
    : WorkBox(WorkPaint { .bottomRule = QorvTheme::border(), .bottomRuleOpacity = 0.6 }, parent)
    , m_label(new WorkText({}, AppFont::mono(10.5), QorvTheme::muted(), 0, this))
    , m_line1(new WorkText({}, AppFont::ui(12.2, QFont::DemiBold), QorvTheme::foreground(), line1Lines, this))
    , m_line2(new WorkText({}, AppFont::ui(11), QorvTheme::muted(), line2Lines, this))
    , m_trailing(new QHBoxLayout)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    m_label->setFixedWidth(labelColumn);
    row->addWidget(m_label, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(spacing);
    texts->addWidget(m_line1);
    texts->addWidget(m_line2);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_trailing->setSpacing(5);
    row->addLayout(m_trailing);
    row->setAlignment(m_trailing, Qt::AlignTop);
}

QString WorkReviewRow::label() const
{
    return m_label->text();
}

QString WorkReviewRow::line1() const
{
    return m_line1->text();
}

QString WorkReviewRow::line2() const
{
    return m_line2->text();
}

QString WorkReviewRow::badgeText() const
{
    return m_badge ? m_badge->text() : QString();
}

QColor WorkReviewRow::badgeColor() const
{
    return m_badge ? m_badge->color() : QColor();
}

QList<WorkRowIconButton*> WorkReviewRow::buttons() const
{
    return m_buttons;
}

void WorkReviewRow::setTexts(const QString& label, const QString& line1, const QString& line2)
{
    m_label->setText(label);
    m_line1->setText(line1);
    m_line2->setText(line2);
}

void WorkReviewRow::setLine2Lines(int lines)
{
    m_line2->setMaxLines(lines);
}

void WorkReviewRow::clearTrailing()
{
    for (QWidget* widget : std::as_const(m_buttons)) {
        // A button may be inside its own click: it goes once that has returned.
        widget->hide();
        widget->deleteLater();
    }
    m_buttons.clear();
    delete m_badge;
    m_badge = nullptr;
}

void WorkReviewRow::showBadge(const QString& text, const QColor& color)
{
    if (!m_badge) {
        clearTrailing();
        m_badge = new WorkBadge(text, color, this);
        m_trailing->addWidget(m_badge);
    }
    m_badge->setText(text);
    m_badge->setColor(color);
}

QList<WorkRowIconButton*> WorkReviewRow::showButtons(const QList<std::tuple<QString, QColor, QString>>& buttons)
{
    clearTrailing();
    for (const auto& [symbol, color, help] : buttons) {
        auto* button = new WorkRowIconButton(symbol, color, help, this);
        m_trailing->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    }
    return m_buttons;
}
