#include "menubar/PavonetMenuBarLabel.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

PavonetMenuBarLabel::PavonetMenuBarLabel(const MenuBarLabelStores& stores, QSystemTrayIcon* tray, QObject* parent)
    : QObject(parent)
    , m_stores(stores)
    , m_tray(tray)
{
    m_tray->setIcon(QGuiApplication::windowIcon());
    refresh();
}

QString PavonetMenuBarLabel::text() const
{
    return QStringLiteral("Pavonet");
}

void PavonetMenuBarLabel::refresh()
{
    m_tray->setToolTip(text());
}
