#include "ui/ClampedText.h"

#include "base/OutsideText.h"
#include "ui/QorvTheme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
// The widest a wrapping text asks for before it wraps.
constexpr int preferredWrapWidth = 320;

// A text of a few lines shows no more than the start of what it is given: every layout pass lays it out whole.
QString boundedFor(const QString& text, int maxLines)
{
    return maxLines > 0 ? OutsideText::shown(text) : text;
}

// Characters that break a line, tab, or separate the variants of a text that eliding picks among.
bool hasLayoutControls(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\r' || c == u'\t' || c == QChar(0x9c) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    });
}
} // namespace

ClampedText::ClampedText(const QString& text, const QFont& font, const ThemeColor& color, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_text(boundedFor(text, maxLines))
    , m_color(color)
    , m_maxLines(maxLines)
{
    setFont(font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, maxLines == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(maxLines != 1);
    setSizePolicy(policy);
}

void ClampedText::setText(const QString& value)
{
    const QString text = boundedFor(value, m_maxLines);
    if (text == m_text)
        return;
    m_text = text;
    forgetLayouts();
    updateGeometry();
    update();
}

void ClampedText::setColor(const ThemeColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ClampedText::setMaxLines(int maxLines)
{
    Q_ASSERT(maxLines != 1 && m_maxLines != 1);
    if (maxLines == m_maxLines)
        return;
    m_maxLines = maxLines;
    forgetLayouts();
    updateGeometry();
    update();
}

void ClampedText::setWholeWords(bool wholeWords)
{
    if (wholeWords == m_wholeWords)
        return;
    m_wholeWords = wholeWords;
    forgetLayouts();
    updateGeometry();
    update();
}

QStringList ClampedText::lines(int width) const
{
    for (qsizetype i = 0; i < m_layouts.size(); ++i) {
        if (m_layouts.at(i).first == width) {
            m_layouts.move(i, 0);
            return m_layouts.constFirst().second;
        }
    }
    if (m_layouts.size() == keptLayouts)
        m_layouts.removeLast();
    m_layouts.prepend({ width, layOut(width) });
    return m_layouts.constFirst().second;
}

void ClampedText::forgetLayouts()
{
    m_layouts.clear();
    m_naturalWidth = -1;
    m_widestWord = -1;
}

QString ClampedText::flatText() const
{
    QString flat = m_text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat;
}

int ClampedText::naturalWidth() const
{
    if (m_naturalWidth < 0)
        m_naturalWidth = QFontMetrics(font()).horizontalAdvance(flatText()) + 1;
    return m_naturalWidth;
}

QStringList ClampedText::layOut(int width) const
{
    // Most texts fit the width they are given on one line, and a layout asks at several widths in turn: such a text
    // is its own one line, with no shaping for each width. Characters that break, tab or pick among variants of a
    // text are laid out as usual.
    const bool oneLine = m_maxLines == 1 || !m_text.contains(QLatin1Char('\n'));
    if (oneLine && naturalWidth() <= width && !hasLayoutControls(m_text))
        return { flatText() };
    const QFontMetrics metrics(font());
    if (m_maxLines == 1)
        return { metrics.elidedText(flatText(), Qt::ElideRight, width) };
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(m_wholeWords ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList result;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (m_maxLines > 0 && result.size() == m_maxLines - 1) {
            // The last line allowed holds the rest of the text, cut where it no longer fits.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            result << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        QString piece = text.mid(line.textStart(), line.textLength());
        piece.remove(QChar::LineSeparator);
        // A whole word wider than a squeezed text ends with an ellipsis at its edge rather than running past it.
        if (m_wholeWords && metrics.horizontalAdvance(piece.trimmed()) > width)
            piece = metrics.elidedText(piece.trimmed(), Qt::ElideRight, width);
        result << piece;
    }
    layout.endLayout();
    if (result.isEmpty())
        result << QString();
    return result;
}

QSize ClampedText::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int natural = naturalWidth();
    if (m_maxLines == 1)
        return { natural, metrics.height() };
    const int width = std::min(natural, preferredWrapWidth);
    return { width, heightForWidth(width) };
}

QSize ClampedText::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    if (!m_wholeWords || m_maxLines == 1)
        return { 0, metrics.height() };
    if (m_widestWord < 0) {
        m_widestWord = 0;
        for (const QString& word : m_text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            m_widestWord = std::max(m_widestWord, metrics.horizontalAdvance(word) + 1);
    }
    return { m_widestWord, metrics.height() };
}

bool ClampedText::hasHeightForWidth() const
{
    return m_maxLines != 1;
}

int ClampedText::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    const int count = m_maxLines == 1 ? 1 : int(lines(std::max(width, 1)).size());
    return metrics.height() + (count - 1) * metrics.lineSpacing();
}

void ClampedText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        forgetLayouts();
    QWidget::changeEvent(event);
}

bool ClampedText::event(QEvent* event)
{
    // Clicks pass through to what the text sits on; a tooltip needs the mouse to reach the text itself.
    if (event->type() == QEvent::ToolTipChange)
        setAttribute(Qt::WA_TransparentForMouseEvents, toolTip().isEmpty());
    return QWidget::event(event);
}

void ClampedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.resolve(QorvTheme::appearanceOf(this)));
    const QFontMetrics metrics(font());
    int y = metrics.ascent();
    for (const QString& line : lines(width())) {
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}
