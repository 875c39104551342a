#include "terminal/JexTerminalSessionView.h"

#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalView.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The frame around a session's terminal is dark in both appearances.
const QColor frameColour = QColor::fromRgb(0x111113);
} // namespace

JexTerminalSessionView::JexTerminalSessionView(JexTerminalSession* session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 12, 10);
    attach();
    QTimer::singleShot(0, this, [this] {
        if (m_view && window() && isVisible())
            m_view->setFocus(Qt::OtherFocusReason);
    });
}

void JexTerminalSessionView::setSession(JexTerminalSession* session)
{
    if (session == m_session)
        return;
    m_session = session;
    attach();
}

void JexTerminalSessionView::attach()
{
    LocalProcessTerminal* terminal = m_session ? m_session->view() : nullptr;
    if (m_view && m_view->terminal() == terminal)
        return;
    // The terminal's state lives in the terminal: the old view goes, the session's terminal keeps running.
    delete m_view;
    if (!terminal)
        return;
    m_view = new TerminalView(terminal, this);
    layout()->addWidget(m_view);
}

void JexTerminalSessionView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), frameColour);
}
