#include "work/kit/WorkBadge.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/Contrast.h"
#include "ui/QorvTheme.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int paddingX = 7;
constexpr int paddingY = 2;
constexpr qreal fillOpacity = 0.12;

// `share` of the way from `from` to `to`.
QColor mixed(const QColor& from, const QColor& to, qreal share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// The word's colour: the badge's own where it reads at 4.5:1 on its capsule, else taken a tenth of the way at a time
// towards the text colour of the appearance until it does. The console's colours are the same in both appearances:
// dark enough for text on a light card, they hardly showed on a dark one (the red "open" at 2.2:1).
QColor wordColour(const QColor& color, Appearance appearance)
{
    // On the quieter of the panels a badge stands on, the one closer to the word.
    const QColor panel = QorvTheme::panelSecondary().resolve(appearance);
    const QColor capsule = mixed(panel, color, fillOpacity);
    const QColor toward = QorvTheme::foreground().resolve(appearance);
    QColor word = color;
    for (int tenths = 1; tenths <= 10 && Contrast::ratio(word, capsule) < 4.5; ++tenths)
        word = mixed(color, toward, tenths / 10.0);
    return word;
}
} // namespace

WorkBadge::WorkBadge(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_text(OutsideText::shown(text, OutsideText::wordUnits))
    , m_color(color)
{
    setFont(AppFont::ui(10.5, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WorkBadge::setText(const QString& value)
{
    const QString text = OutsideText::shown(value, OutsideText::wordUnits);
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void WorkBadge::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize WorkBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    return { metrics.horizontalAdvance(m_text) + 2 * paddingX, metrics.height() + 2 * paddingY };
}

QSize WorkBadge::minimumSizeHint() const
{
    return sizeHint();
}

void WorkBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(float(fillOpacity));
    const QRectF shape = rect();
    const qreal radius = shape.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, radius, radius);
    painter.setPen(wordColour(m_color, QorvTheme::appearanceOf(this)));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
