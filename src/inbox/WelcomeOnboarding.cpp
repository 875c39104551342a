#include "inbox/WelcomeOnboarding.h"

#include "base/AppNotifications.h"
#include "base/Channel.h"
#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/PlatformBadge.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

namespace {
constexpr int pageSpacing = 18;
constexpr qreal heroSymbolSize = 46;
constexpr int titleSpacing = 6;
constexpr int gridMaxWidth = 440;
constexpr int gridColumns = 5;
constexpr int gridSpacing = 8;
constexpr int tileWidth = 76;
constexpr int tileHeight = 58;
constexpr int tileSpacing = 5;
constexpr qreal tileBadgeSize = 26;
constexpr qreal tileRadius = 10;
constexpr int footerMaxWidth = 420;
constexpr qreal footerOpacity = 0.85;

// The capsule button of the page: a symbol and a label in white on the primary button colour.
class ConnectButton final : public QAbstractButton
{
public:
    explicit ConnectButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(WelcomeOnboarding::tr("Connect your first channel"));
        setFont(AppFont::ui(13, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const qreal content = symbolSize() + symbolGap + metrics.horizontalAdvance(text());
        return QSize(qCeil(content + 2 * insetX), qCeil(metrics.height() + 2 * insetY));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        QColor fill = QorvTheme::primaryBtn().resolve(QorvTheme::appearanceOf(this));
        if (isDown())
            fill = fill.darker(115);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, fill);
        const QRectF inner = QRectF(rect()).adjusted(insetX, insetY, -insetX, -insetY);
        Icon::paint(painter, QRectF(inner.left(), inner.top(), symbolSize(), inner.height()),
                    QStringLiteral("plus.circle.fill"), Qt::white, symbolSize());
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(inner.adjusted(symbolSize() + symbolGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr qreal insetX = 16;
    static constexpr qreal insetY = 9;
    static constexpr qreal symbolGap = 6;
    qreal symbolSize() const { return QFontMetricsF(font()).height(); }
};

// The channel code a tile stands for.
constexpr const char* channelProperty = "welcomeChannel";

QWidget* channelTile(const QString& code)
{
    auto* content = new QWidget;
    content->setFixedSize(tileWidth, tileHeight);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(tileSpacing);
    layout->addStretch();
    layout->addWidget(new PlatformBadge(code, tileBadgeSize), 0, Qt::AlignHCenter);
    const QFont font = AppFont::ui(10);
    const QString name = QFontMetricsF(font).elidedText(PlatformStyle::fullName(code), Qt::ElideRight, tileWidth);
    auto* caption = new TextLabel(name, font, TextLabel::Tone::Muted);
    caption->setAlignment(Qt::AlignHCenter);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    layout->addStretch();
    auto* tile = jexGlassCard(content, tileRadius);
    tile->setObjectName(QStringLiteral("channelTile:") + code);
    tile->setProperty(channelProperty, code);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setToolTip(QStringLiteral("Connect ") + PlatformStyle::fullName(code) + QStringLiteral(" in Settings"));
    return tile;
}
} // namespace

WelcomeOnboarding::WelcomeOnboarding(const QStringList& channels, QWidget* parent)
    : QWidget(parent)
    , m_channels(channels)
{
    auto* page = new QVBoxLayout(this);
    page->setSpacing(pageSpacing);
    page->addStretch();
    page->addWidget(new SymbolLabel(QStringLiteral("tray.2.fill"), QorvTheme::primary(), heroSymbolSize, this), 0,
                    Qt::AlignHCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(titleSpacing);
    auto* title = new TextLabel(tr("Welcome to Qorv Local"), AppFont::serif(26, QFont::DemiBold),
                                TextLabel::Tone::Foreground, this);
    title->setAlignment(Qt::AlignHCenter);
    titles->addWidget(title, 0, Qt::AlignHCenter);
    auto* subtitle = new TextLabel(tr("One private inbox for every channel — all on this computer."), AppFont::ui(14),
                                   TextLabel::Tone::Muted, this);
    subtitle->setAlignment(Qt::AlignHCenter);
    titles->addWidget(subtitle, 0, Qt::AlignHCenter);
    page->addLayout(titles);

    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("channelGrid"));
    grid->setMaximumWidth(gridMaxWidth);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // The tiles' shadow room already separates them a little; the rest of the gap is spacing.
    const QMargins shadow = GlassFrame::shadowMargins(GlassKind::Card);
    gridLayout->setHorizontalSpacing(qMax(0, gridSpacing - shadow.left() - shadow.right()));
    gridLayout->setVerticalSpacing(qMax(0, gridSpacing - shadow.top() - shadow.bottom()));
    for (int column = 0; column < gridColumns; ++column)
        gridLayout->setColumnStretch(column, 1);
    for (qsizetype i = 0; i < m_channels.size(); ++i) {
        QWidget* tile = channelTile(m_channels.at(i));
        tile->installEventFilter(this);
        gridLayout->addWidget(tile, int(i / gridColumns), int(i % gridColumns), Qt::AlignCenter);
    }
    page->addWidget(grid, 0, Qt::AlignHCenter);

    m_connect = new ConnectButton(this);
    page->addWidget(m_connect, 0, Qt::AlignHCenter);
    connect(m_connect, &QAbstractButton::clicked, this, [this] {
        AppNotifications::post(NotificationName::openSettings);
        emit openSettingsRequested();
    });

    auto* footer = new TextLabel(
        tr("Everything stays local. You connect each channel yourself — nothing sends without your approval."),
        AppFont::ui(11), TextLabel::Tone::Muted, this);
    footer->setWordWrap(true);
    footer->setAlignment(Qt::AlignHCenter);
    // A wrapped label placed with an alignment is measured for the page's width, not its own: fix both here.
    const int footerWidth
        = qMin(footerMaxWidth, qCeil(QFontMetricsF(footer->font()).horizontalAdvance(footer->text())));
    footer->setFixedSize(footerWidth, footer->heightForWidth(footerWidth));
    // An opacity effect rather than a fixed colour, so the footer keeps following the window's appearance.
    auto* fade = new QGraphicsOpacityEffect(footer);
    fade->setOpacity(footerOpacity);
    footer->setGraphicsEffect(fade);
    page->addWidget(footer, 0, Qt::AlignHCenter);
    page->addStretch();
}

QStringList WelcomeOnboarding::defaultChannels()
{
    QStringList codes;
    for (Channel channel :
         { Channel::WhatsApp, Channel::IMessage, Channel::Telegram, Channel::Instagram, Channel::Messenger,
           Channel::LinkedIn, Channel::Slack, Channel::Discord, Channel::Email, Channel::Sms })
        codes << channelRawValue(channel);
    return codes;
}

void WelcomeOnboarding::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
}

bool WelcomeOnboarding::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->property(channelProperty).isValid()) {
        const auto* release = static_cast<QMouseEvent*>(event);
        auto* tile = static_cast<QWidget*>(watched);
        if (release->button() == Qt::LeftButton && tile->rect().contains(release->position().toPoint())) {
            AppNotifications::post(NotificationName::openSettings, QStringLiteral("channels"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
