#include "app/ContentView.h"

#include "web/SessionStore.h"

#include <QShowEvent>
#include <QVBoxLayout>

ContentView::ContentView(SessionStore* session, ViewFactory makeWall, ViewFactory makeShell, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_makeWall(std::move(makeWall))
    , m_makeShell(std::move(makeShell))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setMinimumSize(1000, 640);
    connect(m_session, &SessionStore::tokenChanged, this, &ContentView::refresh);
    refresh();
}

QSize ContentView::sizeHint() const
{
    return { 1320, 820 };
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Un-minimising is a spontaneous show; only a window shown by the application counts as a new appearance.
    if (!event->spontaneous())
        emit appeared();
}

void ContentView::refresh()
{
    const bool signedIn = m_session->token().has_value();
    if (m_current && signedIn == m_showsShell)
        return;
    if (m_current) {
        m_layout->removeWidget(m_current);
        // The old view may be inside one of its own signal handlers (the shell's "Sign Out").
        m_current->hide();
        m_current->deleteLater();
    }
    m_showsShell = signedIn;
    m_current = signedIn ? m_makeShell(this) : m_makeWall(this);
    m_layout->addWidget(m_current);
}
