#include "inbox/thread/BubbleFrame.h"

#include "ui/QorvTheme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {
// Opaque: at 90 % over the light panel the white text read at 4.3:1.
constexpr qreal outgoingOpacity = 1.0;
} // namespace

BubbleFrame::BubbleFrame(bool isOut, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_isOut(isOut)
    , m_radius(radius)
{
}

QColor BubbleFrame::fill(bool isOut, Appearance appearance)
{
    if (!isOut)
        return QorvTheme::panelSecondary().resolve(appearance);
    QColor color = QorvTheme::bubbleOut().resolve(appearance);
    color.setAlphaF(outgoingOpacity);
    return color;
}

QColor BubbleFrame::text(bool isOut, Appearance appearance)
{
    return isOut ? QColor(Qt::white) : QorvTheme::foreground().resolve(appearance);
}

QColor BubbleFrame::white(qreal opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

void BubbleFrame::setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(role, color);
    widget->setPalette(palette);
}

void BubbleFrame::setSelectionColors(QWidget* widget, bool isOut, Appearance appearance)
{
    const QPalette theme = QorvTheme::paletteFor(appearance);
    const QColor highlight = isOut ? QorvTheme::panel().resolve(appearance) : theme.color(QPalette::Highlight);
    const QColor highlightedText
        = isOut ? QorvTheme::foreground().resolve(appearance) : theme.color(QPalette::HighlightedText);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    widget->setPalette(palette);
}

QString BubbleFrame::elidedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    if (width <= 0 || maxLines <= 0)
        return QString();
    // QTextLayout breaks lines at the Unicode line separator, not at a line feed.
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    // The same wrapping as a word-wrapped label, which never breaks inside a word.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    qsizetype lastStart = 0;
    qsizetype end = laidOut.size();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines == maxLines) {
            end = line.textStart();
            break;
        }
        lastStart = line.textStart();
        ++lines;
    }
    layout.endLayout();
    if (end == laidOut.size())
        return text;
    // Cut: the last shown line ends in an ellipsis, within the width.
    const QFontMetrics metrics(font);
    const QString lastLine = laidOut.mid(lastStart, end - lastStart).trimmed() + QStringLiteral("\u2026");
    QString shown = laidOut.left(lastStart) + metrics.elidedText(lastLine, Qt::ElideRight, width);
    shown.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return shown;
}

void BubbleFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, fill(m_isOut, QorvTheme::appearanceOf(this)));
}
