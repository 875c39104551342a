#include "settings/SettingsView.h"

#include "engines/AccountStore.h"
#include "engines/EngineManager.h"
#include "settings/AddAccountSheet.h"
#include "settings/AdvancedCards.h"
#include "settings/ApprovalCards.h"
#include "settings/AssistantCards.h"
#include "settings/CalendarCards.h"
#include "settings/ChannelCardView.h"
#include "settings/ChannelsHealthCard.h"
#include "settings/ConnectSheet.h"
#include "settings/ConnectSheetController.h"
#include "settings/GettingStartedHint.h"
#include "settings/PairingController.h"
#include "settings/PairingSheet.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsController.h"
#include "settings/SyncCards.h"
#include "settings/VoiceCards.h"
#include "settings/WebCards.h"
#include "ui/AppFont.h"
#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int sidebarWidth = 200;
constexpr int columnMaxWidth = 640;
constexpr int popupRetryMs = 250;

// One section in the sidebar: its symbol and title, highlighted while selected.
class SidebarRow final : public QAbstractButton
{
public:
    SidebarRow(SettingsSection section, bool selected, QWidget* parent)
        : QAbstractButton(parent)
        , m_info(settingsSectionInfo(section))
        , m_selected(selected)
    {
        setText(m_info.title);
        setFixedHeight(32);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches it and shows its ring; a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }

    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        if (m_selected) {
            QColor fill = QorvTheme::primary().resolve(appearance);
            QColor edge = fill;
            fill.setAlphaF(0.12f);
            edge.setAlphaF(0.22f);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
            painter.fillPath(shape, fill);
            painter.setPen(QPen(edge, 0.5));
            painter.drawPath(shape);
        }
        const QColor ink = (m_selected ? QorvTheme::foreground() : QorvTheme::muted()).resolve(appearance);
        Icon::paint(painter, QRectF(12, 0, 16, height()), m_info.symbol, ink, 12);
        painter.setPen(ink);
        painter.setFont(AppFont::ui(12.5, QFont::Medium));
        painter.drawText(QRectF(12 + 16 + 9, 0, width() - 12 - 16 - 9 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         m_info.title);
        FocusRing::paint(painter, this, QRectF(rect()), 8);
    }

private:
    SettingsSectionInfo m_info;
    bool m_selected;
};

QWidget* sectionHeader(SettingsSection section)
{
    const SettingsSectionInfo info = settingsSectionInfo(section);
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new TextLabel(info.title, AppFont::ui(28, QFont::DemiBold), TextLabel::Tone::Foreground));
    auto* subtitle = new TextLabel(info.subtitle, AppFont::ui(13), TextLabel::Tone::Muted);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    return header;
}

} // namespace

SettingsView::SettingsView(SettingsController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_refresh(new QTimer(this))
    , m_sheetSync(new QTimer(this))
{
    setMinimumSize(760, 520);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new QWidget(this);
    m_sidebar->setFixedWidth(sidebarWidth);
    row->addWidget(m_sidebar);
    auto* divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Mid);
    row->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the section's controls, and the page scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(34, 30, 34, 30);
    auto* column = new QWidget(page);
    column->setMaximumWidth(columnMaxWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    centring->addWidget(column, 100);
    centring->addStretch(1);
    scroll->setWidget(page);
    row->addWidget(scroll, 1);

    // Bursts of store changes (an engine reporting several states at once) become one refresh.
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(0);
    connect(m_refresh, &QTimer::timeout, this, &SettingsView::refresh);
    const auto schedule = [this] { m_refresh->start(0); };
    connect(m_controller, &SettingsController::selectedSectionChanged, this, schedule);
    connect(m_controller, &SettingsController::syncHealthChanged, this, schedule);
    connect(m_controller, &SettingsController::approvalsChanged, this, schedule);
    connect(m_controller, &SettingsController::controlChatChanged, this, schedule);
    connect(m_controller, &SettingsController::queuedPullSyncIdChanged, this, schedule);
    connect(m_controller, &SettingsController::webChanged, this, schedule);
    connect(m_controller, &SettingsController::mcpCopiedChanged, this, schedule);
    connect(m_controller, &SettingsController::localAccessChanged, this, schedule);
    connect(m_controller, &SettingsController::voiceChanged, this, schedule);
    connect(m_controller, &SettingsController::calendarChanged, this, schedule);
    connect(&m_controller->engine(), &EngineManager::mcpPortChanged, this, schedule);
    connect(&m_controller->store(), &AccountStore::accountsChanged, this, schedule);
    // Compared once the engine manager has finished the change: a start reports its status before the process is
    // recorded as running.
    connect(&m_controller->engine(), &EngineManager::runtimeChanged, this, [this](const QUuid& accountId) {
        QMetaObject::invokeMethod(
            this,
            [this, accountId] {
                if (shownRuntime(accountId) != m_shownRuntime.value(accountId))
                    m_refresh->start(0);
            },
            Qt::QueuedConnection);
    });
    connect(&m_controller->engine(), &EngineManager::mcpRunningChanged, this, schedule);
    connect(&m_controller->engine(), &EngineManager::mcpErrorChanged, this, schedule);

    // Sheets open and close after the action that asked for them has returned.
    m_sheetSync->setSingleShot(true);
    m_sheetSync->setInterval(0);
    connect(m_sheetSync, &QTimer::timeout, this, &SettingsView::syncSheets);
    connect(m_controller, &SettingsController::sheetsChanged, m_sheetSync, qOverload<>(&QTimer::start));
    buildSidebar();
    refresh();
}

SettingsView* SettingsView::create(LocalDB& db, AccountStore& store, EngineManager& engine, DraftDispatcher& dispatcher,
                                   Keychain& keychain, const JexAI& ai, const SettingsWebStores& web, QWidget* parent)
{
    auto* controller = new SettingsController(db, store, engine, dispatcher, keychain, ai);
    controller->setWebServices(web.session, web.webSync, web.sync);
    auto* view = new SettingsView(controller, parent);
    controller->setParent(view);
    return view;
}

AddAccountSheet* SettingsView::addSheet() const
{
    return m_addSheet;
}

ConnectSheet* SettingsView::connectSheet() const
{
    return m_connectSheet;
}

PairingSheet* SettingsView::pairingSheet() const
{
    return m_pairingSheet;
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_controller->appeared();
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_controller->disappeared();
}

void SettingsView::buildSidebar()
{
    auto* column = new QVBoxLayout(m_sidebar);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto* heading = new TextLabel(QStringLiteral("Settings"), AppFont::ui(12, QFont::DemiBold), TextLabel::Tone::Muted,
                                  m_sidebar);
    heading->setContentsMargins(12, 0, 12, 8);
    column->addWidget(heading);
    for (const SettingsSection section : allSettingsSections()) {
        auto* row = new SidebarRow(section, section == m_controller->selectedSection(), m_sidebar);
        connect(row, &QAbstractButton::clicked, m_controller,
                [controller = m_controller, section] { controller->setSelectedSection(section); });
        column->addWidget(row);
        m_sidebarRows.append(row);
    }
    column->addStretch(1);
}

void SettingsView::refresh()
{
    // An open menu or choice list would change under the user's pointer; the screen follows once it has closed. A
    // search's completions stay open while the user types, and the screen keeps following meanwhile.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && !qobject_cast<QAbstractItemView*>(popup)) {
        m_refresh->start(popupRetryMs);
        return;
    }
    const SettingsSection section = m_controller->selectedSection();
    for (qsizetype i = 0; i < m_sidebarRows.size(); ++i)
        static_cast<SidebarRow*>(m_sidebarRows.at(i))->setSelected(allSettingsSections().at(i) == section);

    if (m_builtSection != section) {
        // Another section opens at its top with cards of its own. The old ones may be delivering the click that
        // caused this; they go once it has returned.
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = buildSection();
        m_column->addWidget(m_content);
        m_builtSection = section;
        m_scroll->verticalScrollBar()->setValue(0);
    } else {
        // The section shown follows in place: the field the user types in, the focus and the scroll position stay.
        if (section == SettingsSection::Channels)
            placeChannelsOverview();
        for (SettingsCard* card : m_content->findChildren<SettingsCard*>())
            card->refresh();
    }
    m_shownRuntime.clear();
    for (const Account& account : m_controller->store().accounts())
        m_shownRuntime.insert(account.id, shownRuntime(account.id));
}

void SettingsView::placeChannelsOverview()
{
    // The hint before the first account, then the overview of every account.
    const bool none = m_controller->store().accounts().isEmpty();
    QWidget* overview = m_content->findChild<ChannelsHealthCard*>();
    if (!overview)
        overview = m_content->findChild<GettingStartedHint*>();
    if (!overview || none == bool(qobject_cast<GettingStartedHint*>(overview)))
        return;
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    const int at = column->indexOf(overview);
    overview->hide();
    overview->setParent(nullptr);
    overview->deleteLater();
    if (none)
        column->insertWidget(at, new GettingStartedHint(m_content));
    else
        column->insertWidget(at, new ChannelsHealthCard(m_controller, m_content));
}

QWidget* SettingsView::buildSection()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    const SettingsSection section = m_controller->selectedSection();
    column->addWidget(sectionHeader(section));

    switch (section) {
    case SettingsSection::Channels:
        if (m_controller->store().accounts().isEmpty())
            column->addWidget(new GettingStartedHint(content));
        else
            column->addWidget(new ChannelsHealthCard(m_controller, content));
        for (const ChannelCard& card : ChannelCardModel::cards())
            column->addWidget(new ChannelCardView(m_controller, card, content));
        break;
    case SettingsSection::Account:
        column->addWidget(WebCards::account(m_controller, content));
        break;
    case SettingsSection::Workspaces:
        column->addWidget(WebCards::workspaces(m_controller, content));
        column->addWidget(WebCards::webAccounts(m_controller, content));
        break;
    case SettingsSection::AI:
        column->addWidget(AssistantCards::route(m_controller->assistant(), content));
        column->addWidget(VoiceCards::voice(m_controller, content));
        break;
    case SettingsSection::Calendar:
        column->addWidget(CalendarCards::access(m_controller, content));
        column->addWidget(CalendarCards::filters(m_controller, content));
        break;
    case SettingsSection::Sync:
        column->addWidget(SyncCards::control(m_controller, content));
        column->addWidget(SyncCards::health(m_controller, content));
        break;
    case SettingsSection::Approvals:
        column->addWidget(ApprovalCards::approveFromChat(m_controller, content));
        column->addWidget(ApprovalCards::queue(m_controller, content));
        break;
    case SettingsSection::Advanced:
        column->addWidget(AdvancedCards::localAccess(m_controller, content));
        column->addWidget(AdvancedCards::mcp(m_controller, content));
        column->addWidget(AdvancedCards::general(m_controller, content));
        break;
    default:
        break;
    }
    column->addSpacing(24);
    column->addStretch(1);
    return content;
}

QString SettingsView::shownRuntime(const QUuid& accountId) const
{
    const EngineManager& engine = m_controller->engine();
    const RuntimeState state = engine.runtime(accountId);
    const std::optional<Account> started = engine.startedAccount(accountId);
    const bool running = started && engine.isRunning(*started);
    return waStatusRawValue(state.status) + (running ? QStringLiteral("|running") : QStringLiteral("|stopped"))
        + (state.userName ? QStringLiteral("|user:") + *state.userName : QString());
}

void SettingsView::syncSheets()
{
    if (m_controller->showAdd() && !m_addSheet) {
        m_addSheet = new AddAccountSheet(m_controller->addAccount(), this);
        m_addSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_addSheet, &QDialog::finished, m_controller, &SettingsController::dismissAddSheet);
        m_addSheet->open();
    } else if (!m_controller->showAdd() && m_addSheet) {
        m_addSheet->close();
    }

    const std::optional<ConnectSheetKind> kind = m_controller->connectSheet();
    if (kind && !m_connectSheet) {
        auto* sheetController = new ConnectSheetController(
            *kind,
            [controller = m_controller, kind = *kind](const QStringList& values,
                                                      ConnectSheetController::Finished finished) {
                controller->connectAccount(kind, values, std::move(finished));
            },
            [controller = m_controller] { controller->cancelConnect(); });
        m_connectSheet = new ConnectSheet(sheetController, this);
        sheetController->setParent(m_connectSheet);
        m_connectSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_connectSheet, &QDialog::finished, m_controller, &SettingsController::dismissConnectSheet);
        m_connectSheet->open();
    } else if (!kind && m_connectSheet) {
        m_connectSheet->close();
    }

    const std::optional<Account>& pairing = m_controller->pairing();
    if (m_pairingSheet && (!pairing || m_pairingSheet->property("accountId").toUuid() != pairing->id)) {
        // Closing is not a dismissal of the account the controller now holds.
        disconnect(m_pairingSheet, &QDialog::finished, m_controller, nullptr);
        m_pairingSheet->close();
        m_pairingSheet = nullptr;
    }
    if (pairing && !m_pairingSheet) {
        auto* pairingController = new PairingController(*pairing, m_controller->engine());
        m_pairingSheet = new PairingSheet(pairingController, this);
        pairingController->setParent(m_pairingSheet);
        m_pairingSheet->setProperty("accountId", pairing->id);
        m_pairingSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_pairingSheet, &QDialog::finished, m_controller, &SettingsController::dismissPairing);
        m_pairingSheet->open();
    }
}
