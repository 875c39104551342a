#pragma once

#include "menubar/MenuBarStores.h"

#include <QWidget>

// The content of the tray panel.
class PavonetMenuBarView final : public QWidget
{
    Q_OBJECT

public:
    explicit PavonetMenuBarView(const MenuBarPanelStores& stores, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { 380, 520 }; }

private:
    MenuBarPanelStores m_stores;
};
