#include "menubar/PavonetMenuBarLabel.h"

#include "engines/EngineManager.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

PavonetMenuBarLabel::PavonetMenuBarLabel(const MenuBarLabelStores& stores, QSystemTrayIcon* tray, QObject* parent)
    : QObject(parent)
    , m_stores(stores)
    , m_tray(tray)
{
    m_tray->setIcon(QGuiApplication::windowIcon());
    if (m_stores.engine)
        connect(m_stores.engine, &EngineManager::unreadTotalChanged, this, &PavonetMenuBarLabel::refresh);
    refresh();
}

QString PavonetMenuBarLabel::text() const
{
    return QStringLiteral("Pavonet");
}

QString PavonetMenuBarLabel::toolTip() const
{
    const int unread = m_stores.engine ? m_stores.engine->unreadTotal() : 0;
    if (unread < 1)
        return text();
    return QStringLiteral("%1 — %2 unread").arg(text()).arg(unread);
}

void PavonetMenuBarLabel::refresh()
{
    m_tray->setToolTip(toolTip());
}
