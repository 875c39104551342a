#include "app/TopHubBar.h"

#include "app/NavTab.h"
#include "app/ProfileButton.h"
#include "app/ShellController.h"
#include "app/WorkspaceMenu.h"
#include "base/Graphemes.h"
#include "engines/EngineManager.h"
#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace {
constexpr int barHeight = 30;

} // namespace

TopHubBar::TopHubBar(ShellController* shell, EngineManager* engine, SessionStore* session, WebSync* webSync,
                     QWidget* parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_engine(engine)
    , m_session(session)
    , m_webSync(webSync)
    , m_gear(new QToolButton(this))
    , m_account(new ProfileButton(this))
    , m_menu(new QMenu(this))
{
    setFixedHeight(barHeight);

    auto* layout = new QHBoxLayout(this);
    // No leading room for window buttons: the window keeps the desktop's own title bar.
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(2);

    for (const NavItem item : allNavItems()) {
        auto* tab = new NavTab(item, this);
        connect(tab, &NavTab::clicked, this, [this, item] { m_shell->selectArea(item); });
        m_tabs << tab;
        layout->addWidget(tab);
    }
    layout->addStretch(1);
    layout->addWidget(makeSearchPill());
    layout->addStretch(1);

    auto* right = new QHBoxLayout;
    right->setSpacing(6);
    m_gear->setAutoRaise(true);
    m_gear->setFixedSize(24, 24);
    m_gear->setToolTip(QStringLiteral("Settings"));
    m_gear->setFocusPolicy(Qt::TabFocus);
    m_gear->setIconSize(QSize(13, 13));
    connect(m_gear, &QToolButton::clicked, m_shell, &ShellController::toggleSettings);
    right->addWidget(m_gear);

    m_account->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &TopHubBar::rebuildAccountMenu);
    right->addWidget(m_account);
    layout->addLayout(right);
    // Tab walks the bar left to right: the gear and the profile button were made before the tabs.
    QWidget::setTabOrder(m_tabs.constLast(), m_gear);
    QWidget::setTabOrder(m_gear, m_account);

    connect(m_shell, &ShellController::navChanged, this, &TopHubBar::refresh);
    connect(m_shell, &ShellController::settingsChanged, this, &TopHubBar::refresh);
    connect(m_engine, &EngineManager::unreadTotalChanged, this, &TopHubBar::refresh);
    connect(m_session, &SessionStore::changed, this, &TopHubBar::refresh);
    refresh();
}

QString TopHubBar::badgeText(int unreadTotal)
{
    if (unreadTotal <= 0)
        return {};
    return unreadTotal < 100 ? QString::number(unreadTotal) : QStringLiteral("99+");
}

QString TopHubBar::profileInitial(const std::optional<QString>& userName, const std::optional<QString>& email)
{
    // An empty user name still counts as present and gives an empty initial.
    if (userName)
        return Graphemes::left(*userName, 1).toUpper();
    if (email)
        return Graphemes::left(*email, 1).toUpper();
    return QStringLiteral("?");
}

QMenu* TopHubBar::accountMenu()
{
    rebuildAccountMenu();
    return m_menu;
}

QWidget* TopHubBar::makeSearchPill()
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    row->addStretch(1);
    auto* icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("searchPillIcon"));
    icon->setFixedSize(12, 12);
    row->addWidget(icon);
    row->addWidget(
        new TextLabel(QStringLiteral("Search or ask Jex\u2026"), AppFont::ui(11.5), TextLabel::Tone::Muted, content));
    row->addStretch(1);

    // A label only: it takes no input and does nothing when clicked.
    GlassFrame* pill = jexGlassPill(content);
    pill->setObjectName(QStringLiteral("searchPill"));
    pill->setFixedSize(232, 24);
    pill->setFocusPolicy(Qt::NoFocus);
    return pill;
}

void TopHubBar::refresh()
{
    const Appearance appearance = QorvTheme::appearanceOf(this);
    for (NavTab* tab : std::as_const(m_tabs)) {
        tab->setSelected(m_shell->nav() == tab->item() && !m_shell->settings());
        tab->setBadgeText(tab->item() == NavItem::Inbox ? badgeText(m_engine->unreadTotal()) : QString());
    }
    const QColor gearColor = (m_shell->settings() ? QorvTheme::primary() : QorvTheme::muted()).resolve(appearance);
    m_gear->setIcon(Icon::icon(QStringLiteral("gearshape"), gearColor, 13));
    if (auto* searchIcon = findChild<QLabel*>(QStringLiteral("searchPillIcon")))
        searchIcon->setPixmap(Icon::pixmap(QStringLiteral("magnifyingglass"), 11,
                                           QorvTheme::muted().resolve(appearance), devicePixelRatioF()));

    m_account->setInitial(profileInitial(m_session->userName(), m_session->email()));
    m_account->setToolTip(m_session->token() ? m_session->displayLine() : QStringLiteral("Sign in to Qorv"));
}

void TopHubBar::rebuildAccountMenu()
{
    m_menu->clear();
    delete m_workspaceMenu;
    // The shell, and with it this bar, is shown only while the session holds a token.
    QAction* line = m_menu->addAction(m_session->displayLine());
    line->setEnabled(false);

    if (!m_webSync->workspaces().isEmpty()) {
        m_menu->addSeparator();
        m_workspaceMenu = new WorkspaceMenu(m_webSync, m_menu);
        m_menu->addMenu(m_workspaceMenu);
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Open Settings")), &QAction::triggered, m_shell,
            &ShellController::openSettings);
    connect(m_menu->addAction(QStringLiteral("Sign Out")), &QAction::triggered, m_session, &SessionStore::signOut);
}

void TopHubBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    GlassFrame::paintSurface(painter, rect(), GlassKind::Bar, 0, QorvTheme::appearanceOf(this));
}

void TopHubBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Symbols are rendered to pixmaps in one colour; a new appearance needs them drawn again.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}
