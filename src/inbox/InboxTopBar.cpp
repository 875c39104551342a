#include "inbox/InboxTopBar.h"

#include "base/Channel.h"
#include "engines/AccountStore.h"
#include "engines/EngineManager.h"
#include "inbox/InboxViewButton.h"
#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace {
constexpr ThemeColor white = ThemeColor::fixed(0xFFFFFF);
constexpr int stripHeight = 32;
constexpr int iconFrame = 28;

struct Chip
{
    QString title;
    InboxFilter filter;
};

const QList<Chip>& chips()
{
    static const QList<Chip> list = {
        { QStringLiteral("Needs me"), InboxFilter::needsMe },
        { QStringLiteral("Today"), InboxFilter::today },
        { QStringLiteral("All"), InboxFilter::all },
        { QStringLiteral("Archived"), InboxFilter::archived },
    };
    return list;
}

struct Segment
{
    QString title;
    QString symbol;
    InboxController::ViewMode mode;
};

const QList<Segment>& segments()
{
    static const QList<Segment> list = {
        { QStringLiteral("Contacts"), QStringLiteral("person.2"), InboxController::ViewMode::contacts },
        { QStringLiteral("Messages"), QStringLiteral("message"), InboxController::ViewMode::messages },
    };
    return list;
}

QString iconSymbol(const std::optional<QString>& channel)
{
    return channel ? PlatformStyle::symbol(*channel) : QStringLiteral("person.2.fill");
}

ThemeColor iconColor(const std::optional<QString>& channel)
{
    return channel ? PlatformStyle::color(*channel) : QorvTheme::foreground();
}

// A row of controls on a shaped fill: the glass pill, or a rounded rectangle in a palette colour.
class Group final : public QWidget
{
public:
    Group(int spacing, std::optional<ThemeColor> fill, qreal fillOpacity, qreal radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_fillOpacity(fillOpacity)
        , m_radius(radius)
        , m_layout(new QHBoxLayout(this))
    {
        m_layout->setContentsMargins(2, 2, 2, 2);
        m_layout->setSpacing(spacing);
    }

    void add(QWidget* widget) { m_layout->addWidget(widget); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_fill)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = m_fill->resolve(QorvTheme::appearanceOf(this));
        color.setAlphaF(float(m_fillOpacity));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, color);
    }

private:
    std::optional<ThemeColor> m_fill;
    qreal m_fillOpacity;
    qreal m_radius;
    QHBoxLayout* m_layout;
};

InboxViewButton* symbolButton(const QString& symbol, const ThemeColor& color, QWidget* parent)
{
    auto* button = new InboxViewButton(QString(), parent);
    button->setSymbol(symbol, 13);
    button->setForeground(color);
    button->setFrameSize(QSize(iconFrame, iconFrame));
    return button;
}
} // namespace

const QStringList& InboxTopBar::scopes()
{
    static const QStringList list
        = { QStringLiteral("All"), QStringLiteral("GTM"), QStringLiteral("CX"), QStringLiteral("Ops") };
    return list;
}

const QList<std::optional<QString>>& InboxTopBar::iconChannels()
{
    static const QList<std::optional<QString>> list = [] {
        QList<std::optional<QString>> channels { std::nullopt };
        for (Channel channel : { Channel::WhatsApp, Channel::Email, Channel::LinkedIn, Channel::Telegram })
            channels << channelRawValue(channel);
        return channels;
    }();
    return list;
}

InboxTopBar::InboxTopBar(InboxController* controller, EngineManager* engine, AccountStore* store, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_engine(engine)
    , m_store(store)
    , m_newMessage(symbolButton(QStringLiteral("square.and.pencil"), QorvTheme::primary(), this))
    , m_workConsole(symbolButton(QStringLiteral("terminal"), QorvTheme::primary(), this))
    , m_markAllRead(symbolButton(QStringLiteral("checkmark.circle"), QorvTheme::muted(), this))
    , m_menu(new QMenu(this))
{
    setFixedHeight(barHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);

    InboxViewButton* house = symbolButton(QStringLiteral("house"), QorvTheme::muted(), this);
    house->setCursor(Qt::ArrowCursor);
    // A label drawn as a button: it does nothing, so the keyboard passes it and a screen reader reads it as a picture.
    house->setAttribute(Qt::WA_TransparentForMouseEvents);
    house->setFocusPolicy(Qt::NoFocus);
    house->setAccessibleName(QStringLiteral("Inbox"));
    layout->addWidget(house);

    m_newMessage->setToolTip(QStringLiteral("New message"));
    connect(m_newMessage, &InboxViewButton::clicked, this, [this] { m_controller->setShowCompose(true); });
    layout->addWidget(m_newMessage);

    m_workConsole->setToolTip(QStringLiteral("Open Inbox Work Console"));
    connect(m_workConsole, &InboxViewButton::clicked, this, [this] { m_controller->setShowWorkConsole(true); });
    layout->addWidget(m_workConsole);

    layout->addWidget(makeStrip(), 1);
    layout->addSpacing(6 - layout->spacing());

    m_markAllRead->setToolTip(QStringLiteral("Mark all conversations as read"));
    connect(m_markAllRead, &InboxViewButton::clicked, m_controller, &InboxController::markAllRead);
    layout->addWidget(m_markAllRead);
    // It was made before the strip to its left: Tab reaches it after the strip's last control.
    QWidget::setTabOrder(m_sort, m_markAllRead);

    connect(m_menu, &QMenu::aboutToShow, this, &InboxTopBar::rebuildAccountMenu);
    for (auto signal : { &InboxController::filterChanged, &InboxController::viewModeChanged,
                         &InboxController::sortChanged, &InboxController::scopeChanged,
                         &InboxController::channelFilterChanged, &InboxController::accountFilterChanged })
        connect(m_controller, signal, this, &InboxTopBar::refresh);
    connect(m_store, &AccountStore::accountsChanged, this, &InboxTopBar::refresh);
    connect(m_engine, &EngineManager::unreadTotalChanged, this, &InboxTopBar::refresh);
    refresh();
}

QWidget* InboxTopBar::makeStrip()
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* chipGroup = new Group(4, std::nullopt, 0, 0, nullptr);
    for (const Chip& chip : chips()) {
        auto* button = new InboxViewButton(chip.title, chipGroup);
        button->setTextFont(AppFont::ui(11, QFont::Medium));
        button->setPadding(QMargins(9, 4, 9, 4));
        connect(button, &InboxViewButton::clicked, this,
                [this, filter = chip.filter] { m_controller->setFilter(filter); });
        m_chips.insert(int(chip.filter), button);
        chipGroup->add(button);
    }
    row->addWidget(jexGlassPill(chipGroup));

    auto* toggle = new Group(2, QorvTheme::panelSecondary(), 0.6, 7, content);
    for (const Segment& segment : segments()) {
        auto* button = new InboxViewButton(segment.title, toggle);
        button->setSymbol(segment.symbol, 11);
        button->setTextFont(AppFont::ui(11, QFont::Medium));
        button->setPadding(QMargins(9, 4, 9, 4));
        button->setRadius(6);
        connect(button, &InboxViewButton::clicked, this,
                [this, mode = segment.mode] { m_controller->setViewMode(mode); });
        m_segments.insert(int(segment.mode), button);
        toggle->add(button);
    }
    row->addWidget(toggle);

    auto* scopeGroup = new Group(2, std::nullopt, 0, 0, nullptr);
    for (const QString& scope : scopes()) {
        auto* button = new InboxViewButton(scope, scopeGroup);
        button->setTextFont(AppFont::ui(10.5, QFont::Medium));
        button->setPadding(QMargins(8, 3, 8, 3));
        connect(button, &InboxViewButton::clicked, this, [this, scope] { m_controller->setScope(scope); });
        m_scopes.insert(scope, button);
        scopeGroup->add(button);
    }
    row->addWidget(jexGlassPill(scopeGroup));

    m_switcher = new InboxViewButton(QString());
    m_switcher->setSymbol(QStringLiteral("message.badge.filled.fill"), 10);
    m_switcher->setTrailingSymbol(QStringLiteral("chevron.down"), 7);
    m_switcher->setSpacing(3);
    m_switcher->setTextFont(AppFont::ui(10.5, QFont::Medium));
    m_switcher->setPadding(QMargins(8, 4, 8, 4));
    connect(m_switcher, &InboxViewButton::clicked, this,
            [this] { m_menu->popup(m_switcher->mapToGlobal(QPoint(0, m_switcher->height()))); });
    m_switcherFrame = jexGlassPill(m_switcher);
    row->addWidget(m_switcherFrame);

    auto* icons = new QWidget(content);
    auto* iconRow = new QHBoxLayout(icons);
    iconRow->setContentsMargins(0, 0, 0, 0);
    iconRow->setSpacing(1);
    for (const std::optional<QString>& channel : iconChannels()) {
        auto* button = new InboxViewButton(QString(), icons);
        button->setSymbol(iconSymbol(channel), 12);
        button->setFrameSize(QSize(26, 24));
        button->setRadius(6);
        button->setToolTip(channel ? *channel : QStringLiteral("All channels"));
        connect(button, &InboxViewButton::clicked, this, [this, channel] { m_controller->setChannelFilter(channel); });
        m_channelIcons << button;
        iconRow->addWidget(button);
    }
    m_sort = new InboxViewButton(QString(), icons);
    m_sort->setSymbol(QStringLiteral("arrow.up.arrow.down"), 12);
    m_sort->setSpacing(3);
    m_sort->setTextFont(AppFont::ui(10));
    m_sort->setForeground(QorvTheme::muted());
    m_sort->setPadding(QMargins(4, 0, 4, 0));
    connect(m_sort, &InboxViewButton::clicked, this, [this] {
        m_controller->setSort(m_controller->sort() == InboxController::SortMode::unread
                                  ? InboxController::SortMode::recent
                                  : InboxController::SortMode::unread);
    });
    iconRow->addWidget(m_sort);
    row->addWidget(icons);
    row->addStretch(1);

    content->setFixedHeight(stripHeight);
    m_strip = new QScrollArea(this);
    m_strip->setObjectName(QStringLiteral("listControlStrip"));
    // Tab goes to the chips and icons in it, and the strip scrolls to the one it reaches.
    m_strip->setFocusPolicy(Qt::NoFocus);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setFixedHeight(stripHeight);
    // The content never gets narrower than its controls' ideal widths; a narrower bar scrolls it.
    m_strip->setWidgetResizable(true);
    m_strip->setWidget(content);
    m_strip->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return m_strip;
}

InboxViewButton* InboxTopBar::channelIcon(const std::optional<QString>& channel) const
{
    const qsizetype at = iconChannels().indexOf(channel);
    return at < 0 ? nullptr : m_channelIcons.value(at);
}

QMenu* InboxTopBar::accountMenu()
{
    rebuildAccountMenu();
    return m_menu;
}

void InboxTopBar::rebuildAccountMenu()
{
    m_menu->clear();
    const QColor color = QorvTheme::foreground().resolve(QorvTheme::appearanceOf(this));
    m_menu->addAction(QStringLiteral("All accounts"), this, [this] { m_controller->setAccountFilter(std::nullopt); });
    m_menu->addSeparator();
    for (const Account& account : m_controller->waAccounts()) {
        const bool picked = m_controller->accountFilter() == account.slug;
        QAction* action = m_menu->addAction(
            Icon::icon(picked ? QStringLiteral("checkmark") : QStringLiteral("message"), color, 12), account.name);
        connect(action, &QAction::triggered, this,
                [this, slug = account.slug] { m_controller->setAccountFilter(slug); });
    }
}

void InboxTopBar::refresh()
{
    for (const Chip& chip : chips()) {
        InboxViewButton* button = m_chips.value(int(chip.filter));
        const bool selected = m_controller->filter() == chip.filter;
        button->setFill(selected ? std::optional(QorvTheme::primaryBtn()) : std::nullopt);
        button->setForeground(selected ? white : QorvTheme::muted());
    }
    for (const Segment& segment : segments()) {
        InboxViewButton* button = m_segments.value(int(segment.mode));
        const bool selected = m_controller->viewMode() == segment.mode;
        button->setFill(selected ? std::optional(QorvTheme::hover()) : std::nullopt);
        button->setForeground(selected ? QorvTheme::foreground() : QorvTheme::muted());
    }
    for (const QString& scope : scopes()) {
        InboxViewButton* button = m_scopes.value(scope);
        const bool selected = m_controller->scope() == scope;
        button->setFill(selected ? std::optional(QorvTheme::foreground()) : std::nullopt, 0.08);
        button->setForeground(selected ? QorvTheme::foreground() : QorvTheme::muted());
    }
    for (qsizetype i = 0; i < m_channelIcons.size(); ++i) {
        const std::optional<QString>& channel = iconChannels().at(i);
        const bool selected = m_controller->channelFilter() == channel;
        const ThemeColor color = iconColor(channel);
        m_channelIcons.at(i)->setFill(selected ? std::optional(color) : std::nullopt, 0.15);
        m_channelIcons.at(i)->setForeground(selected ? color : QorvTheme::muted());
    }
    m_sort->setText(InboxController::sortModeRawValue(m_controller->sort()));
    m_sort->updateGeometry();

    m_switcherFrame->setVisible(m_controller->showsAccountSwitcher());
    m_switcher->setText(m_controller->accountSwitcherTitle());
    m_switcher->updateGeometry();
    m_switcher->setForeground(m_controller->accountFilter() ? QorvTheme::primary() : QorvTheme::muted());
    m_markAllRead->setVisible(m_engine->unreadTotal() > 0);
}

void InboxTopBar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
}
