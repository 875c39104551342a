#include "settings/ChannelCardView.h"

#include "engines/AccountStore.h"
#include "engines/EngineManager.h"
#include "settings/AccountRowView.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsController.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ChannelCardView::ChannelCardView(SettingsController* controller, const ChannelCard& card, QWidget* parent)
    : QWidget(parent)
{
    const QList<Account> accounts = ChannelCardModel::accountsOf(controller->store().accounts(), card.channel);
    const int count = int(accounts.size());
    const QHash<QUuid, RuntimeState>& runtime = controller->engine().runtimeStates();
    const int connected = int(std::count_if(accounts.begin(), accounts.end(), [&](const Account& account) {
        return controller->engine().isRunning(account) && runtime.value(account.id).status == WAStatus::Connected;
    }));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const Account& account : accounts) {
        auto* row = new AccountRowView(controller, account, card.rowKind, content);
        m_rows << row;
        column->addWidget(row);
        column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.5, content));
    }
    if (ChannelCardModel::showsAddButton(card, count)) {
        const QColor primary = QorvTheme::primary().resolve(QorvTheme::appearanceOf(this));
        m_add = new QPushButton(Icon::icon(QStringLiteral("plus"), primary, 13), card.buttonText, content);
        m_add->setFont(AppFont::ui(12.5, QFont::Medium));
        m_add->setFlat(true);
        m_add->setCursor(Qt::PointingHandCursor);
        m_add->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; padding: 10px 0; text-align: center; }")
                .arg(primary.name()));
        connect(m_add, &QPushButton::clicked, controller, [controller, card] { controller->runCardAction(card); });
        column->addWidget(m_add);
        if (card.channel == Channel::IMessage) {
            auto* hint
                = new TextLabel(ChannelCardModel::imessageHint(), AppFont::ui(10.5), TextLabel::Tone::Muted, content);
            hint->setWordWrap(true);
            hint->setContentsMargins(0, 0, 0, 8);
            column->addWidget(hint);
        }
    }

    m_card = new SettingsCard(card.symbol, ThemeColor::fixed(card.tint), card.title,
                              ChannelCardModel::subtitle(card, count, connected), content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
}
