#include "settings/AccountRowView.h"

#include "engines/EngineManager.h"
#include "settings/SettingsController.h"
#include "settings/StatusDot.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

AccountRowView::AccountRowView(SettingsController* controller, const Account& account, AccountRowKind kind,
                               QWidget* parent)
    : QWidget(parent)
    , m_menu(new QMenu(this))
{
    const EngineManager& engine = controller->engine();
    const RuntimeState runtime = engine.runtime(account.id);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 9, 0, 9);
    row->setSpacing(10);
    row->addWidget(new StatusDot(AccountRowModel::tone(runtime.status), 8, this));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_firstLine = new TextLabel(AccountRowModel::firstLine(kind, account), AppFont::ui(12.5, QFont::Medium),
                                TextLabel::Tone::Foreground, this);
    m_status = new TextLabel(AccountRowModel::statusText(kind, account, runtime), AppFont::ui(11),
                             TextLabel::Tone::Muted, this);
    // An engine's error can be a long sentence; it wraps rather than widening the card.
    m_status->setWordWrap(true);
    texts->addWidget(m_firstLine);
    texts->addWidget(m_status);
    row->addLayout(texts, 1);

    switch (AccountRowModel::accessory(kind, account, runtime)) {
    case RowAccessory::None:
        break;
    case RowAccessory::PausedSymbol:
        row->addWidget(new SymbolLabel(QStringLiteral("pause.circle.fill"), QorvTheme::muted(), 13, this));
        break;
    case RowAccessory::ScanQrButton:
        m_scanQr = new QPushButton(QStringLiteral("Scan QR"), this);
        m_scanQr->setFont(AppFont::ui(11, QFont::Medium));
        m_scanQr->setCursor(Qt::PointingHandCursor);
        m_scanQr->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                               "border-radius: 10px; padding: 4px 9px; }")
                                    .arg(QorvTheme::primaryBtn().resolve(QorvTheme::appearanceOf(this)).name()));
        connect(m_scanQr, &QPushButton::clicked, controller,
                [controller, account] { controller->showPairing(account); });
        row->addWidget(m_scanQr);
        break;
    }

    for (const AccountMenuItem& item : AccountRowModel::menu(kind, account, engine.isRunning(account))) {
        if (item.separatorBefore)
            m_menu->addSeparator();
        QAction* action = m_menu->addAction(item.text);
        // The row's account as it was drawn, as each action passes it.
        connect(action, &QAction::triggered, controller,
                [controller, account, what = item.action] { controller->runAccountAction(account, what); });
    }
    auto* more = new QToolButton(this);
    more->setIcon(Icon::icon(QStringLiteral("ellipsis"), QorvTheme::muted().resolve(QorvTheme::appearanceOf(this))));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setMenu(m_menu);
    more->setFixedWidth(28);
    more->setToolTip(QStringLiteral("More actions"));
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    row->addWidget(more);
}

QString AccountRowView::firstLine() const
{
    return m_firstLine->text();
}

QString AccountRowView::statusText() const
{
    return m_status->text();
}
