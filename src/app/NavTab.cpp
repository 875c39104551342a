#include "app/NavTab.h"

#include "ui/AppFont.h"
#include "ui/FocusRing.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal symbolSize = 11;
constexpr qreal titleSize = 11.8;
constexpr qreal spacing = 4;
constexpr qreal paddingH = 9;
constexpr qreal paddingV = 3;
constexpr qreal badgeTextSize = 9;

// The desktop's system red, as the unread badge uses it.
constexpr ThemeColor systemRed { 0xFF453A, 0xFF3B30 };

QFont titleFont()
{
    return AppFont::ui(titleSize, QFont::Medium);
}

QFont badgeFont()
{
    return AppFont::ui(badgeTextSize, QFont::Bold);
}
} // namespace

NavTab::NavTab(NavItem item, QWidget* parent)
    : QAbstractButton(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("topnav.") + navItemRawValue(item));
    setText(navItemTitle(item));
    setAccessibleName(navItemTitle(item));
    setToolTip(navItemTitle(item) + QStringLiteral(" (") + shortcut(item).toString(QKeySequence::NativeText)
               + QLatin1Char(')'));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, not taken by a click: a click on an area must leave the focus where the user works.
    setFocusPolicy(Qt::TabFocus);
}

QKeySequence NavTab::shortcut(NavItem item)
{
    const int place = int(allNavItems().indexOf(item));
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_1 + place));
}

void NavTab::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void NavTab::setBadgeText(const QString& text)
{
    if (text == m_badgeText)
        return;
    m_badgeText = text;
    updateGeometry();
    update();
}

QSize NavTab::badgeSize() const
{
    if (m_badgeText.isEmpty())
        return {};
    const QFontMetricsF metrics(badgeFont());
    return QSizeF(metrics.horizontalAdvance(m_badgeText) + 10, metrics.height() + 2).toSize();
}

QSize NavTab::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    qreal width = paddingH * 2 + symbolSize + spacing + metrics.horizontalAdvance(text());
    qreal height = qMax(metrics.height(), symbolSize);
    if (!m_badgeText.isEmpty()) {
        width += spacing + badgeSize().width();
        height = qMax(height, qreal(badgeSize().height()));
    }
    return QSizeF(width, height + paddingV * 2).toSize();
}

void NavTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QSize hint = sizeHint();
    const QRectF content(QPointF((width() - hint.width()) / 2.0, (height() - hint.height()) / 2.0), hint);

    if (m_selected)
        GlassFrame::paintSurface(painter, content, GlassKind::Pill, content.height() / 2, appearance);
    FocusRing::paint(painter, this, content);

    QColor color = m_selected ? QorvTheme::primary().resolve(appearance) : QorvTheme::foreground().resolve(appearance);
    if (!m_selected)
        color.setAlphaF(0.75);

    qreal x = content.left() + paddingH;
    const QRectF iconRect(x, content.top(), symbolSize, content.height());
    Icon::paint(painter, iconRect, navItemIcon(m_item), color, symbolSize);
    x += symbolSize + spacing;

    painter.setFont(titleFont());
    painter.setPen(color);
    const qreal titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(text());
    painter.drawText(QRectF(x, content.top(), titleWidth + 1, content.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    x += titleWidth + spacing;

    if (!m_badgeText.isEmpty()) {
        const QSizeF size = badgeSize();
        const QRectF badge(x, content.center().y() - size.height() / 2, size.width(), size.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(systemRed.resolve(appearance));
        painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.setPen(Qt::white);
        painter.setFont(badgeFont());
        painter.drawText(badge, Qt::AlignCenter, m_badgeText);
    }
}
