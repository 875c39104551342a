#include "ui/WrappingLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace {
// The width a wrapped label asks for when it may have more: about a sentence.
constexpr int preferredChars = 60;
// The width it needs at least: a few characters, however long its words.
constexpr int minimumChars = 3;

// Lays the text out at `width` and hands each paragraph's layout to `paragraphDone`; returns the height used.
template<class Fn>
qreal layOut(const QString& text, const QFont& font, qreal width, Qt::Alignment alignment, Fn paragraphDone)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    const QFontMetricsF metrics(font);
    qreal top = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine textLine = layout.createLine(); textLine.isValid(); textLine = layout.createLine()) {
            textLine.setLineWidth(width);
            textLine.setPosition(QPointF(0, top));
            top += metrics.lineSpacing();
        }
        layout.endLayout();
        paragraphDone(layout);
    }
    return top;
}
} // namespace

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

bool WrappingLabel::hasHeightForWidth() const
{
    return wordWrap() || QLabel::hasHeightForWidth();
}

int WrappingLabel::heightForWidth(int width) const
{
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    Measured& measured = m_measured;
    if (measured.text != text() || measured.font != font() || measured.margins != margins
        || measured.alignment != alignment()) {
        measured = Measured { text(), font(), margins, alignment() };
    }
    for (int i = 0; i < 2; ++i) {
        if (measured.widths[i] == width)
            return measured.heights[i];
    }
    const qreal inner = qMax(1, width - margins.left() - margins.right());
    const int height = qCeil(layOut(text(), font(), inner, alignment(), [](const QTextLayout&) {})) + margins.top()
        + margins.bottom();
    measured.widths[measured.next] = width;
    measured.heights[measured.next] = height;
    measured.next = 1 - measured.next;
    return height;
}

QSize WrappingLabel::sizeHint() const
{
    if (!wordWrap())
        return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    const QFontMetricsF metrics(font());
    qreal natural = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n')))
        natural = qMax(natural, metrics.horizontalAdvance(paragraph));
    // One pixel more than the text's width: laid out at exactly its width, a text measuring a whole number of
    // pixels breaks onto a second line.
    const int width
        = qCeil(qMin(natural, metrics.averageCharWidth() * preferredChars)) + 1 + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize WrappingLabel::minimumSizeHint() const
{
    if (!wordWrap())
        return QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    const int width = qCeil(QFontMetricsF(font()).averageCharWidth() * minimumChars) + margins.left() + margins.right();
    return QSize(width, QFontMetricsF(font()).height() + margins.top() + margins.bottom());
}

void WrappingLabel::paintEvent(QPaintEvent* event)
{
    if (!wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setClipRect(contentsRect());
    const QRect area = contentsRect();
    const qreal height = layOut(text(), font(), area.width(), alignment(), [](const QTextLayout&) {});
    QPointF origin = area.topLeft();
    if (alignment() & Qt::AlignVCenter)
        origin.ry() += qMax(0.0, (area.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        origin.ry() += qMax(0.0, area.height() - height);
    layOut(text(), font(), area.width(), alignment(),
           [&painter, &origin](const QTextLayout& layout) { layout.draw(&painter, origin); });
}
