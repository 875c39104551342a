#include "settings/ChannelsHealthCard.h"

#include "engines/AccountStore.h"
#include "engines/EngineManager.h"
#include "settings/AccountRowModel.h"
#include "settings/ChannelCardModel.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsController.h"
#include "settings/StatusDot.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/PlatformBadge.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ChannelsHealthCard::ChannelsHealthCard(SettingsController* controller, QWidget* parent)
    : QWidget(parent)
{
    const QList<Account>& accounts = controller->store().accounts();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const Account& account : accounts) {
        const WAStatus status = controller->engine().runtime(account.id).status;
        const QString name = account.email.value_or(account.name);
        const QString statusText = AccountRowModel::overviewStatusText(status);
        m_lines << name + QStringLiteral(": ") + statusText;

        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(9);
        line->addWidget(new PlatformBadge(channelRawValue(channelOf(account)), 15, content));
        auto* nameLabel = new TextLabel(name, AppFont::ui(12), TextLabel::Tone::Foreground, content);
        nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(nameLabel, 1);
        line->addWidget(new StatusDot(AccountRowModel::tone(status), 7, content));
        line->addWidget(new TextLabel(statusText, AppFont::ui(10.5), TextLabel::Tone::Muted, content));
        column->addLayout(line);
        column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));
    }
    m_card = new SettingsCard(QStringLiteral("antenna.radiowaves.left.and.right"), QorvTheme::primary(),
                              QStringLiteral("Channels"), ChannelCardModel::overviewSubtitle(accounts), content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
}
