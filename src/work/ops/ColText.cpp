#include "work/ops/ColText.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
using namespace Qt::StringLiterals;

constexpr int trailingGap = 16;
} // namespace

ColText::ColText(const QString& text, qreal width, Qt::Alignment align, bool header, bool muted, bool bold,
                 QWidget* parent)
    : QWidget(parent)
    , m_text(OutsideText::line(text))
    , m_width(width)
    , m_align(align)
    , m_header(header)
    , m_muted(muted)
    , m_bold(bold)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setFixedWidth(sizeHint().width());
    setAccessibleName(m_text);
    // The frame and the font are fixed, so the cut is made once. A cut cell shows its text on hover, in lines that
    // stay on the screen; escaped, since a tooltip reads text that looks like markup as markup.
    m_drawn = QFontMetricsF(cellFont()).elidedText(m_text, Qt::ElideRight, m_width);
    if (m_drawn != m_text)
        setToolTip(u"<p style=\"white-space:pre\">"_s + OutsideText::tooltipLines(m_text).toHtmlEscaped() + u"</p>"_s);
}

QFont ColText::cellFont() const
{
    return AppFont::ui(m_header ? 11 : 12.5, m_header || m_bold ? QFont::DemiBold : QFont::Normal);
}

QSize ColText::sizeHint() const
{
    const bool trailing = m_align == (Qt::AlignRight | Qt::AlignVCenter);
    return QSize(int(std::ceil(m_width)) + (trailing ? trailingGap : 0),
                 int(std::ceil(QFontMetricsF(cellFont()).height())));
}

void ColText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    painter.setFont(cellFont());
    painter.setPen((drawsMuted() ? QorvTheme::muted() : QorvTheme::foreground()).resolve(appearance));
    painter.drawText(QRectF(0, 0, m_width, height()), int(m_align), m_drawn);
}
