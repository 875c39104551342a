#include "dev/workspace/DevWorkspaceTabBar.h"

#include "browserqa/ChromiumBrowserController.h"
#include "dev/kit/DevButton.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SinglePress.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace DevWorkspaceTabBarLooks {
constexpr ThemeColor amber = ThemeColor::fixed(0xC9A86A);
constexpr ThemeColor white = ThemeColor::fixed(0xFFFFFF);

DevLook tabLook(const QString& symbol, bool selected)
{
    DevLook look;
    look.symbol = symbol;
    look.symbolSize = 11.5;
    look.font = AppFont::ui(11, QFont::DemiBold);
    look.content = selected ? QorvTheme::background() : QorvTheme::muted();
    look.fill = selected ? std::optional<ThemeColor>(QorvTheme::foreground()) : std::nullopt;
    look.paddingX = selected ? 8 : 7;
    look.spacing = selected ? 5 : 0;
    look.height = 26;
    look.radius = 7;
    return look;
}

DevLook countLook(const QString& label)
{
    DevLook look;
    look.font = AppFont::mono(10.8, QFont::DemiBold);
    look.content = QorvTheme::foreground();
    look.secondText = label;
    look.secondFont = AppFont::ui(9.5);
    look.secondContent = QorvTheme::muted();
    look.fill = QorvTheme::panel();
    look.stroke = QorvTheme::border();
    look.radius = -1;
    look.paddingX = 6;
    look.spacing = 4;
    look.height = 22;
    return look;
}

DevLook chromiumLook()
{
    DevLook look;
    look.symbol = QStringLiteral("globe.badge.chevron.backward");
    look.symbolSize = 10.8;
    look.font = AppFont::ui(10.5, QFont::DemiBold);
    look.content = amber;
    look.fill = amber;
    look.fillOpacity = 0.1;
    look.stroke = amber;
    look.strokeOpacity = 0.24;
    look.radius = -1;
    look.paddingX = 7;
    look.height = 22;
    return look;
}

DevLook squareLook(const QString& symbol, qreal size, bool primary)
{
    DevLook look;
    look.symbol = symbol;
    look.symbolSize = size;
    look.content = primary ? white : QorvTheme::muted();
    look.fill = primary ? QorvTheme::primaryBtn() : QorvTheme::panel();
    look.stroke = primary ? std::nullopt : std::optional<ThemeColor>(QorvTheme::border());
    look.width = 24;
    look.height = 24;
    look.radius = 7;
    return look;
}

// Behind the strip: white at 3.5 % with an outline at 8 %.
class StripBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        painter.fillPath(path, QColor(255, 255, 255, qRound(255 * 0.035)));
        painter.setPen(QPen(QColor(255, 255, 255, qRound(255 * 0.08)), 1));
        painter.drawPath(path);
    }
};
} // namespace DevWorkspaceTabBarLooks

using namespace DevWorkspaceTabBarLooks;

const QList<DevWorkspaceTab>& DevWorkspaceTabBar::stripTabs()
{
    static const QList<DevWorkspaceTab> tabs
        = { DevWorkspaceTab::Terminal, DevWorkspaceTab::Assistant, DevWorkspaceTab::Browser, DevWorkspaceTab::Tasks,
            DevWorkspaceTab::Team };
    return tabs;
}

const QList<DevWorkspaceTab>& DevWorkspaceTabBar::menuTabs()
{
    static const QList<DevWorkspaceTab> tabs
        = { DevWorkspaceTab::Srs, DevWorkspaceTab::Memory, DevWorkspaceTab::Server, DevWorkspaceTab::Health };
    return tabs;
}

DevWorkspaceTabBar::DevWorkspaceTabBar(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setFixedHeight(34);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);

    m_strip = new StripBox(this);
    auto* strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(3, 3, 3, 3);
    strip->setSpacing(4);
    for (DevWorkspaceTab tab : stripTabs()) {
        auto* button = new DevButton(tabLook(devWorkspaceTabSymbol(tab), false), m_strip);
        button->setToolTip(devWorkspaceTabRawValue(tab));
        connect(button, &QAbstractButton::clicked, controller, [controller, tab] { controller->setWorkspaceTab(tab); });
        strip->addWidget(button);
        m_tabButtons << button;
    }
    m_more = new DevButton(tabLook(QStringLiteral("ellipsis"), false), m_strip);
    m_more->setToolTip(QStringLiteral("More tools"));
    connect(m_more, &QAbstractButton::clicked, this, &DevWorkspaceTabBar::showMoreMenu);
    strip->addWidget(m_more);
    m_strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_strip);
    row->addStretch(1);

    m_live = new DevButton(countLook(QStringLiteral("live")), this);
    m_asks = new DevButton(countLook(QStringLiteral("asks")), this);
    m_bugs = new DevButton(countLook(QStringLiteral("bugs")), this);
    for (DevButton* chip : { m_live, m_asks, m_bugs }) {
        chip->setPassive();
        row->addWidget(chip);
    }
    m_chromium = new DevButton(chromiumLook(), this);
    m_chromium->setText(QStringLiteral("Chromium"));
    m_chromium->setToolTip(QStringLiteral("Chromium runtime is not bundled yet"));
    connect(m_chromium, &QAbstractButton::clicked, controller,
            [controller] { controller->setWorkspaceTab(DevWorkspaceTab::Browser); });
    row->addWidget(m_chromium);
    m_attach = new DevButton(squareLook(QStringLiteral("display"), 11.5, false), this);
    m_attach->setToolTip(QStringLiteral("Attach or create terminal"));
    connect(m_attach, &QAbstractButton::clicked, controller, &DevWorkspaceController::attachOrCreateLocalSession);
    row->addWidget(m_attach);
    m_newTerminal = new DevButton(squareLook(QStringLiteral("plus"), 12, true), this);
    m_newTerminal->setToolTip(QStringLiteral("New terminal"));
    // One more terminal for each press, as its shortcut gives.
    SinglePress::countEveryPress(m_newTerminal);
    connect(m_newTerminal, &QAbstractButton::clicked, controller,
            [controller] { controller->createLocalSession(QStringLiteral("Shell"), std::nullopt); });
    row->addWidget(m_newTerminal);

    for (auto signal : { &DevWorkspaceController::viewChanged, &DevWorkspaceController::listsChanged,
                         &DevWorkspaceController::sessionsChanged, &DevWorkspaceController::devRowsChanged })
        connect(controller, signal, this, &DevWorkspaceTabBar::refresh);
    refresh();
}

DevButton* DevWorkspaceTabBar::tabButton(DevWorkspaceTab tab) const
{
    const qsizetype index = stripTabs().indexOf(tab);
    return index < 0 ? nullptr : m_tabButtons.at(index);
}

void DevWorkspaceTabBar::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    for (qsizetype i = 0; i < stripTabs().size(); ++i) {
        const DevWorkspaceTab tab = stripTabs().at(i);
        const bool selected = state.workspaceTab == tab;
        DevButton* button = m_tabButtons.at(i);
        button->setLook(tabLook(devWorkspaceTabSymbol(tab), selected));
        button->setText(selected ? devWorkspaceTabRawValue(tab) : QString());
    }
    const bool inMenu = menuTabs().contains(state.workspaceTab);
    m_more->setLook(tabLook(QStringLiteral("ellipsis"), inMenu));
    m_more->setText(inMenu ? devWorkspaceTabRawValue(state.workspaceTab) : QString());

    const auto showCount = [](DevButton* chip, int count) {
        chip->setText(QString::number(count));
        chip->setVisible(count > 0);
    };
    showCount(m_live, DevSelections::liveSessionCount(state));
    showCount(m_asks, DevSelections::openAskCount(state));
    showCount(m_bugs, DevSelections::activeBugCount(state));
    m_chromium->setVisible(!m_controller->browser()->chromePath());
}

void DevWorkspaceTabBar::showMoreMenu()
{
    QMenu menu(this);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    for (DevWorkspaceTab tab : menuTabs()) {
        QAction* action
            = menu.addAction(Icon::icon(devWorkspaceTabSymbol(tab), QorvTheme::foreground().resolve(appearance), 14),
                             devWorkspaceTabRawValue(tab));
        connect(action, &QAction::triggered, m_controller,
                [controller = m_controller, tab] { controller->setWorkspaceTab(tab); });
    }
    menu.exec(m_more->mapToGlobal(QPoint(0, m_more->height())));
}

void DevWorkspaceTabBar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
}
