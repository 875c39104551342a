#include "terminal/JexTermView.h"

#include "terminal/JexTermFactory.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalView.h"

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
}

void JexTermView::paintEvent(QPaintEvent*)
{
    // The margin is the terminal's own background, in the appearance it draws in.
    QPainter(this).fillRect(rect(),
                            QColor::fromRgb(LocalProcessTerminal::backgroundFor(QorvTheme::appearanceOf(this))));
}
