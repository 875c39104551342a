#include "settings/ChannelCardView.h"

#include "engines/AccountStore.h"
#include "engines/EngineManager.h"
#include "settings/AccountRowView.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsController.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/KeyedRows.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ChannelCardView::ChannelCardView(SettingsController* controller, const ChannelCard& card, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_channel(card)
{
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_rows = std::make_unique<KeyedRows<AccountRowSeed, AccountRowView>>(
        m_column, 0,
        [controller, content](const AccountRowSeed& seed) { return new AccountRowView(controller, seed, content); });
    m_card = new SettingsCard(card.symbol, ThemeColor::fixed(card.tint), card.title, QString(), content, this);
    m_card->setRefresh([this] { refresh(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    refresh();
}

ChannelCardView::~ChannelCardView() = default;

const QList<AccountRowView*>& ChannelCardView::rows() const
{
    return m_rows->rows();
}

void ChannelCardView::refresh()
{
    const EngineManager& engine = m_controller->engine();
    const QList<Account> accounts = ChannelCardModel::accountsOf(m_controller->store().accounts(), m_channel.channel);
    const QHash<QUuid, RuntimeState>& runtime = engine.runtimeStates();
    QList<AccountRowSeed> seeds;
    seeds.reserve(accounts.size());
    for (const Account& account : accounts)
        seeds.append(
            AccountRowSeed::of(m_channel.rowKind, account, engine.runtime(account.id), engine.isRunning(account)));
    m_rows->sync(seeds);

    const int count = int(accounts.size());
    const int connected = int(std::count_if(accounts.begin(), accounts.end(), [&](const Account& account) {
        return engine.isRunning(account) && runtime.value(account.id).status == WAStatus::Connected;
    }));
    placeAddButton(ChannelCardModel::showsAddButton(m_channel, count));
    m_card->setHead(m_channel.symbol, ThemeColor::fixed(m_channel.tint), m_channel.title,
                    ChannelCardModel::subtitle(m_channel, count, connected));
}

void ChannelCardView::placeAddButton(bool shown)
{
    if (!shown) {
        // The button may be delivering the click that led here: it goes once that has returned.
        for (QWidget* widget : { static_cast<QWidget*>(m_add), m_hint }) {
            if (widget) {
                widget->hide();
                widget->deleteLater();
            }
        }
        m_add = nullptr;
        m_hint = nullptr;
        return;
    }
    if (m_add)
        return;
    QWidget* content = m_column->parentWidget();
    m_add = new QPushButton(m_channel.buttonText, content);
    m_add->setFont(AppFont::ui(12.5, QFont::Medium));
    m_add->setFlat(true);
    m_add->setCursor(Qt::PointingHandCursor);
    ThemeTint::setStyleSheet(m_add, [add = m_add](Appearance appearance) {
        const QColor primary = QorvTheme::primary().resolve(appearance);
        add->setIcon(Icon::icon(QStringLiteral("plus"), primary, 13));
        return QStringLiteral("QPushButton { color: %1; border: none; padding: 10px 0; text-align: center; }")
            .arg(primary.name());
    });
    connect(m_add, &QPushButton::clicked, m_controller,
            [controller = m_controller, card = m_channel] { controller->runCardAction(card); });
    m_column->addWidget(m_add);
    if (m_channel.channel == Channel::IMessage) {
        auto* hint
            = new TextLabel(ChannelCardModel::imessageHint(), AppFont::ui(10.5), TextLabel::Tone::Muted, content);
        hint->setWordWrap(true);
        hint->setContentsMargins(0, 0, 0, 8);
        m_column->addWidget(hint);
        m_hint = hint;
    }
}
