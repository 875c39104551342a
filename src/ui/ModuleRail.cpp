#include "ui/ModuleRail.h"

#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QPainter>
#include <QVBoxLayout>

ModuleRailButton::ModuleRailButton(const QString& id, const QString& symbol, const QString& name,
                                   const ThemeColor& accent, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_accent(accent)
{
    setObjectName(id);
    setFixedSize(36, 36);
    setToolTip(name);
    setAccessibleName(name);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it and shows its ring; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void ModuleRailButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QColor accent = m_accent.resolve(appearance);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(accent, 0.14));
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
    }
    Icon::paint(painter, QRectF(rect()), m_symbol, isChecked() ? accent : QorvTheme::muted().resolve(appearance), 15);
    FocusRing::paint(painter, this, QRectF(rect()), 9);
}

ModuleRail::ModuleRail(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setFixedWidth(56);
    m_layout->setContentsMargins(0, 12, 0, 12);
    m_layout->setSpacing(6);
    m_layout->addStretch(1);
}

void ModuleRail::addButton(ModuleRailButton* button)
{
    m_layout->insertWidget(m_layout->count() - 1, button, 0, Qt::AlignHCenter);
    m_buttons << button;
}

void ModuleRail::setCurrent(const QString& id)
{
    for (ModuleRailButton* button : std::as_const(m_buttons))
        button->setChecked(button->objectName() == id);
}

void ModuleRail::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
}
