#pragma once

#include "engines/Account.h"
#include "settings/AccountRowModel.h"

#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class SettingsController;

// One account in its channel card: the status dot, the account over its status text, the WhatsApp accessory and
// the "…" menu. Drawn from the account and its engine's state at the time it is built; the card builds it anew on
// every change.
class AccountRowView final : public QWidget
{
    Q_OBJECT

public:
    AccountRowView(SettingsController* controller, const Account& account, AccountRowKind kind,
                   QWidget* parent = nullptr);

    QString firstLine() const;
    QString statusText() const;
    // Null unless the row shows "Scan QR".
    QPushButton* scanQrButton() const { return m_scanQr; }
    QMenu* menu() const { return m_menu; }

private:
    QLabel* m_firstLine;
    QLabel* m_status;
    QPushButton* m_scanQr = nullptr;
    QMenu* m_menu;
};
