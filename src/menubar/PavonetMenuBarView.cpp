#include "menubar/PavonetMenuBarView.h"

PavonetMenuBarView::PavonetMenuBarView(const MenuBarPanelStores& stores, QWidget* parent)
    : QWidget(parent)
    , m_stores(stores)
{
    setObjectName(QStringLiteral("menuBarPanel"));
}
