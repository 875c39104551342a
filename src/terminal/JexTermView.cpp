#include "terminal/JexTermView.h"

#include "terminal/JexTermFactory.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalView.h"

#include "ui/FocusRing.h"
#include "ui/QorvTheme.h"

#include <QPainter>
#include <QVBoxLayout>

JexTermView::JexTermView(Handle* handle, const std::optional<QString>& currentDirectory,
                         const std::optional<QString>& initialCommand, QWidget* parent)
    : QWidget(parent)
    , m_view(new TerminalView(JexTermFactory::makeTerminal(currentDirectory, nullptr), this))
{
    setUp(handle);
    typeInitialCommand(m_view->terminal(), initialCommand);
}

JexTermView::JexTermView(Handle* handle, LocalProcessTerminal* terminal, QWidget* parent)
    : QWidget(parent)
    , m_view(new TerminalView(terminal, this))
{
    setUp(handle);
}

void JexTermView::setUp(Handle* handle)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TerminalView::frameMargins());
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    handle->term = m_view->terminal();
    connect(m_view, &TerminalView::focusRingChanged, this, qOverload<>(&QWidget::update));
}

void JexTermView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The margin is the terminal's own background, in the appearance it draws in.
    painter.fillRect(rect(), QColor::fromRgb(LocalProcessTerminal::backgroundFor(QorvTheme::appearanceOf(this))));
    // Round the pane, in its margin, as a text field's ring goes round the field.
    if (m_view->showsFocusRing())
        FocusRing::paint(painter, m_view, QRectF(rect()), 6);
}
