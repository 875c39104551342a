#include "settings/AccountRowView.h"

#include "settings/SettingsController.h"
#include "settings/StatusDot.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString moreActionsName(const AccountRowSeed& seed)
{
    return QStringLiteral("More actions for ") + seed.firstLine;
}
} // namespace

AccountRowSeed AccountRowSeed::of(AccountRowKind kind, const Account& account, const RuntimeState& runtime,
                                  bool running)
{
    return { account.id.toString(),
             account,
             AccountRowModel::tone(runtime.status),
             AccountRowModel::firstLine(kind, account),
             AccountRowModel::statusText(kind, account, runtime),
             AccountRowModel::accessory(kind, account, runtime),
             AccountRowModel::menu(kind, account, running) };
}

AccountRowView::AccountRowView(SettingsController* controller, const AccountRowSeed& seed, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_seed(seed)
    , m_menu(new QMenu(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 9, 0, 9);
    m_row->setSpacing(10);
    m_dot = new StatusDot(seed.tone, 8, this);
    m_row->addWidget(m_dot);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_firstLine = new TextLabel(seed.firstLine, AppFont::ui(12.5, QFont::Medium), TextLabel::Tone::Foreground, this);
    m_status = new TextLabel(seed.statusText, AppFont::ui(11), TextLabel::Tone::Muted, this);
    // An engine's error can be a long sentence; it wraps rather than widening the card.
    m_status->setWordWrap(true);
    texts->addWidget(m_firstLine);
    texts->addWidget(m_status);
    m_row->addLayout(texts, 1);

    m_more = new QToolButton(this);
    ThemeTint::follow(m_more, QStringLiteral("icon"), [more = m_more](Appearance appearance) {
        more->setIcon(Icon::icon(QStringLiteral("ellipsis"), QorvTheme::muted().resolve(appearance)));
    });
    m_more->setAutoRaise(true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setMenu(m_menu);
    m_more->setFixedWidth(28);
    m_more->setToolTip(QStringLiteral("More actions"));
    // Every row has one: a screen reader's list of them says whose each is.
    m_more->setAccessibleName(moreActionsName(seed));
    // Given again at a switch of appearance: any style sheet fixes the button's palette at the appearance it was first
    // shown in.
    ThemeTint::setStyleSheet(m_more,
                             [](Appearance) { return QStringLiteral("QToolButton::menu-indicator { image: none; }"); });
    m_row->addWidget(m_more);
    column->addLayout(m_row);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.5, this));

    placeAccessory();
    fillMenu();
}

void AccountRowView::setSeed(const AccountRowSeed& seed)
{
    const AccountRowSeed before = m_seed;
    m_seed = seed;
    m_dot->setTone(seed.tone);
    if (seed.firstLine != before.firstLine) {
        m_firstLine->setText(seed.firstLine);
        m_more->setAccessibleName(moreActionsName(seed));
    }
    if (seed.statusText != before.statusText)
        m_status->setText(seed.statusText);
    if (seed.accessory != before.accessory)
        placeAccessory();
    if (seed.menu != before.menu)
        fillMenu();
}

void AccountRowView::placeAccessory()
{
    if (m_accessory) {
        // It may be delivering the click that led here.
        m_accessory->hide();
        m_accessory->deleteLater();
        m_accessory = nullptr;
        m_scanQr = nullptr;
    }
    switch (m_seed.accessory) {
    case RowAccessory::None:
        return;
    case RowAccessory::PausedSymbol:
        m_accessory = new SymbolLabel(QStringLiteral("pause.circle.fill"), QorvTheme::muted(), 13, this);
        break;
    case RowAccessory::ScanQrButton:
        m_scanQr = new QPushButton(QStringLiteral("Scan QR"), this);
        m_scanQr->setFont(AppFont::ui(11, QFont::Medium));
        m_scanQr->setCursor(Qt::PointingHandCursor);
        ThemeTint::setStyleSheet(m_scanQr, [](Appearance appearance) {
            return QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px; "
                                  "padding: 4px 9px; }")
                .arg(QorvTheme::primaryBtn().resolve(appearance).name());
        });
        // The account as the row shows it when the button is pressed; a copy, as the row may change meanwhile.
        connect(m_scanQr, &QPushButton::clicked, m_controller, [this] {
            const Account account = m_seed.account;
            m_controller->showPairing(account);
        });
        m_accessory = m_scanQr;
        break;
    }
    m_row->insertWidget(m_row->indexOf(m_more), m_accessory);
}

void AccountRowView::fillMenu()
{
    m_menu->clear();
    for (const AccountMenuItem& item : m_seed.menu) {
        if (item.separatorBefore)
            m_menu->addSeparator();
        QAction* action = m_menu->addAction(item.text);
        // The row's account as it is shown, as each action passes it; a copy, as the row may change meanwhile.
        connect(action, &QAction::triggered, m_controller, [this, what = item.action] {
            const Account account = m_seed.account;
            m_controller->runAccountAction(account, what);
        });
    }
}

QString AccountRowView::firstLine() const
{
    return m_firstLine->text();
}

QString AccountRowView::statusText() const
{
    return m_status->text();
}
