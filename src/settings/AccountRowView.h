#pragma once

#include "engines/Account.h"
#include "settings/AccountRowModel.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class SettingsController;
class StatusDot;
class SymbolLabel;

// What an account row shows of its account and its engine, kept by the account's id.
struct AccountRowSeed
{
    QString id;
    // The account the row's actions act on.
    Account account;
    StatusTone tone = StatusTone::Gray;
    QString firstLine;
    QString statusText;
    RowAccessory accessory = RowAccessory::None;
    QList<AccountMenuItem> menu;

    bool operator==(const AccountRowSeed&) const = default;

    static AccountRowSeed of(AccountRowKind kind, const Account& account, const RuntimeState& runtime, bool running);
};

// One account in its channel card: the status dot, the account over its status text, the WhatsApp accessory and
// the "…" menu, with a divider below. The row follows its account and engine in place, so its menu button keeps the
// keyboard focus.
class AccountRowView final : public QWidget
{
    Q_OBJECT

public:
    AccountRowView(SettingsController* controller, const AccountRowSeed& seed, QWidget* parent = nullptr);

    const AccountRowSeed& seed() const { return m_seed; }
    void setSeed(const AccountRowSeed& seed);

    QString firstLine() const;
    QString statusText() const;
    // Null unless the row shows "Scan QR".
    QPushButton* scanQrButton() const { return m_scanQr; }
    QMenu* menu() const { return m_menu; }

private:
    void placeAccessory();
    void fillMenu();

    SettingsController* m_controller;
    AccountRowSeed m_seed;
    QHBoxLayout* m_row;
    StatusDot* m_dot;
    QLabel* m_firstLine;
    QLabel* m_status;
    QWidget* m_accessory = nullptr;
    QPushButton* m_scanQr = nullptr;
    QToolButton* m_more;
    QMenu* m_menu;
};
