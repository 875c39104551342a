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
#include "ui/RecordRows.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace {
// One account's line of the overview.
struct OverviewLine
{
    QString accountId;
    QString channel;
    QString name;
    WAStatus status = WAStatus::Stopped;

    bool operator==(const OverviewLine&) const = default;
};

QWidget* overviewLine(const OverviewLine& shown, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(9);
    line->addWidget(new PlatformBadge(shown.channel, 15, block));
    auto* nameLabel = new TextLabel(shown.name, AppFont::ui(12), TextLabel::Tone::Foreground, block);
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(nameLabel, 1);
    line->addWidget(new StatusDot(AccountRowModel::tone(shown.status), 7, block));
    line->addWidget(new TextLabel(AccountRowModel::overviewStatusText(shown.status), AppFont::ui(10.5),
                                  TextLabel::Tone::Muted, block));
    column->addLayout(line);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, block));
    return block;
}
} // namespace

ChannelsHealthCard::ChannelsHealthCard(SettingsController* controller, QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto rows = std::make_shared<RecordRows<OverviewLine>>(
        column, 0, content, [](const OverviewLine& line) { return line.accountId; }, overviewLine);
    m_card = new SettingsCard(QStringLiteral("antenna.radiowaves.left.and.right"), QorvTheme::primary(),
                              QStringLiteral("Channels"), QString(), content, this);
    m_card->setRefresh([this, controller, rows] {
        const QList<Account>& accounts = controller->store().accounts();
        QList<OverviewLine> shown;
        m_lines.clear();
        for (const Account& account : accounts) {
            const WAStatus status = controller->engine().runtime(account.id).status;
            const QString name = account.email.value_or(account.name);
            shown.append({ account.id.toString(), channelRawValue(channelOf(account)), name, status });
            m_lines << name + QStringLiteral(": ") + AccountRowModel::overviewStatusText(status);
        }
        rows->sync(shown);
        m_card->setHead(QStringLiteral("antenna.radiowaves.left.and.right"), QorvTheme::primary(),
                        QStringLiteral("Channels"), ChannelCardModel::overviewSubtitle(accounts));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    m_card->refresh();
}
