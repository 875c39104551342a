#include "terminal/JexTermView.h"

#include "terminal/JexTermFactory.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalView.h"

#include <QTimer>
#include <QVBoxLayout>

JexTermView::JexTermView(Handle* handle, const std::optional<QString>& currentDirectory,
                         const std::optional<QString>& initialCommand, QWidget* parent)
    : QWidget(parent)
    , m_view(new TerminalView(JexTermFactory::makeTerminal(currentDirectory, nullptr), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    handle->term = m_view->terminal();
    typeInitialCommand(m_view->terminal(), initialCommand);
    // Keyboard focus goes to the shell once the view is in a window.
    QTimer::singleShot(0, m_view, [view = m_view] {
        if (view->window() && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}
