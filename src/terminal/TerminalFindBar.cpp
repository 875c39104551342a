#include "terminal/TerminalFindBar.h"

#include "ui/AppFont.h"
#include "ui/FocusOutline.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SinglePress.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {
QToolButton* barButton(const QString& symbol, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    ThemeTint::follow(button, QStringLiteral("icon"), [button, symbol](Appearance appearance) {
        button->setIcon(Icon::icon(symbol, QorvTheme::foreground().resolve(appearance), 14));
    });
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}
} // namespace

TerminalFindBar::TerminalFindBar(QWidget* parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_status(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->setSpacing(4);
    m_field->setPlaceholderText(tr("Find"));
    m_field->setFont(AppFont::ui(12));
    m_field->setFrame(false);
    m_field->setMinimumWidth(180);
    // Frameless on the bar: where Tab went shows by a ring, as on the framed fields.
    FocusOutline::attach(m_field, 6);
    m_status->setFont(AppFont::ui(11));
    layout->addWidget(m_field);
    layout->addWidget(m_status);
    QToolButton* previous = barButton(QStringLiteral("chevron.up"), tr("Older match (Enter)"), this);
    QToolButton* next = barButton(QStringLiteral("chevron.down"), tr("Newer match (Shift+Enter)"), this);
    QToolButton* close = barButton(QStringLiteral("xmark"), tr("Close (Esc)"), this);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(close);
    // Stepping through matches: each press, click and repeat of a held key goes one match on.
    for (QWidget* step : std::initializer_list<QWidget*> { m_field, previous, next })
        SinglePress::countEveryPress(step);
    connect(m_field, &QLineEdit::textEdited, this, &TerminalFindBar::queryChanged);
    connect(previous, &QToolButton::clicked, this, [this] { emit searchRequested(m_field->text(), true); });
    connect(next, &QToolButton::clicked, this, [this] { emit searchRequested(m_field->text(), false); });
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        emit closed();
    });
    hide();
}

QString TerminalFindBar::text() const
{
    return m_field->text();
}

void TerminalFindBar::open()
{
    show();
    raise();
    m_field->setFocus();
    m_field->selectAll();
}

void TerminalFindBar::setFound(bool found)
{
    m_status->setText(found || m_field->text().isEmpty() ? QString() : tr("No matches"));
}

void TerminalFindBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter goes back in time (towards older output), as the scroll-back reads upwards.
        emit searchRequested(m_field->text(), !(event->modifiers() & Qt::ShiftModifier));
        return;
    case Qt::Key_Escape:
        hide();
        emit closed();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TerminalFindBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassFrame::paintSurface(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), GlassKind::Card, 8,
                             QorvTheme::appearanceOf(this));
}
