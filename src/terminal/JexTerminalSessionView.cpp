#include "terminal/JexTerminalSessionView.h"

#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalView.h"

#include "ui/FocusRing.h"
#include "ui/QorvTheme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// The frame around a session's terminal is dark in both appearances.
const QColor frameColour = QColor::fromRgb(0x111113);
} // namespace

JexTerminalSessionView::JexTerminalSessionView(JexTerminalSession* session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    // The frame is dark in both appearances, and so is the terminal in it: a light one would stand in it as a slab.
    QorvTheme::forceAppearance(this, Appearance::Dark);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TerminalView::frameMargins());
    attach();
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
    // The new view takes the keyboard as it is shown.
    m_view = new TerminalView(terminal, this);
    layout()->addWidget(m_view);
    setFocusProxy(m_view);
    connect(m_view, &TerminalView::focusRingChanged, this, qOverload<>(&QWidget::update));
}

void JexTerminalSessionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), frameColour);
    // Round the pane, in its margin, as a text field's ring goes round the field.
    if (m_view && m_view->showsFocusRing())
        FocusRing::paint(painter, m_view, QRectF(rect()), 6);
}
