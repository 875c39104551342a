#include "menubar/PavonetMenuBarView.h"

#include "calendar/CallRecorder.h"
#include "calendar/MirrorCalendarSource.h"
#include "calendar/StoreCalendarSource.h"
#include "engines/AccountStore.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "menubar/ApprovalsTab.h"
#include "menubar/ApprovalsTabController.h"
#include "menubar/CalendarTab.h"
#include "menubar/CallsTab.h"
#include "menubar/CallsTabController.h"
#include "menubar/ContactLinkSheet.h"
#include "menubar/DictationSwitch.h"
#include "menubar/IdleCallStatus.h"
#include "menubar/MeetingPrepController.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuBarStatusReader.h"
#include "menubar/MenuRows.h"
#include "menubar/NowTab.h"
#include "menubar/NowTabController.h"
#include "menubar/ProposalController.h"
#include "menubar/RamTab.h"
#include "menubar/RecorderCallStatus.h"
#include "system/ResourceMonitor.h"
#include "ui/AppFont.h"
#include "ui/ClearLayoutLater.h"
#include "ui/ClickArea.h"
#include "ui/Divider.h"
#include "ui/FocusChain.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SegmentedControl.h"
#include "ui/SymbolLabel.h"
#include "ui/ThemeTint.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

QScrollArea* scrolled(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(PavonetMenuBarView::contentMaxHeight);
    // Its rows take the focus and Up and Down step through them, scrolling each into view; the area itself would
    // be one more stop with nothing to press.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    return scroll;
}

QToolButton* headerButton(const QString& symbol, const QString& tip, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    // The panel outlives a switch of appearance: the icon is drawn again in the new one, where the old one's grey
    // read at 2.9:1.
    ThemeTint::follow(button, u"icon"_s, [button, symbol](Appearance appearance) {
        button->setIcon(Icon::icon(symbol, QorvTheme::muted().resolve(appearance), 16));
    });
    return button;
}

// The banner: one plain button over its whole rectangle.
} // namespace

PavonetMenuBarView::PavonetMenuBarView(const MenuBarPanelStores& stores, QWidget* parent)
    : PavonetMenuBarView(stores, MenuBarSources {}, parent)
{
}

PavonetMenuBarView::PavonetMenuBarView(const MenuBarPanelStores& stores, MenuBarSources sources, QWidget* parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_state(new MenuBarPanelState(this))
    , m_sources { sources.calendar ? sources.calendar : makeCalendarSource(stores, this),
                  sources.callStatus ? sources.callStatus : makeCallStatus(stores, this), sources.dictation }
    , m_nowController(new NowTabController(stores.db, stores.dispatcher, stores.approvals, *m_state,
                                           MenuBarAssistant::system(stores.ai, stores.drafts), this))
    , m_prep(new MeetingPrepController(stores.db, stores.approvals, *m_state,
                                       MenuBarAssistant::system(stores.ai, stores.drafts), this))
    , m_approvals(new ApprovalsTabController(stores.dispatcher, stores.calls, stores.approvals, *m_state, this))
    , m_proposals(new ProposalController(stores.calls, *m_state, this))
    , m_calendar(new CalendarTabController(m_sources.calendar, stores.db, *m_state, this))
    , m_calls(new CallsTabController(stores.calls, m_sources.callStatus, this))
    , m_tabStrip(new SegmentedControl)
    , m_tabButtons(m_tabStrip->group())
    , m_tabs(new QStackedWidget)
    , m_pages(new QStackedWidget)
    , m_confirmation(new QWidget)
    , m_confirmationMessage(new QLabel)
    , m_terminateButton(new QPushButton)
    , m_contactSheet(new ContactLinkSheet(m_proposals, *m_state))
    , m_tick(new QTimer(this))
    , m_chrome(new QTimer(this))
{
    setObjectName(u"menuBarPanel"_s);
    setFixedWidth(panelWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    auto* main = new QWidget;
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(header());
    mainLayout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0));
    mainLayout->addWidget(dictationRow());
    mainLayout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0));
    m_bannerSlot = new QWidget;
    m_bannerSlot->setObjectName(u"bannerSlot"_s);
    auto* bannerLayout = new QVBoxLayout(m_bannerSlot);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    bannerLayout->setSpacing(0);
    mainLayout->addWidget(m_bannerSlot);
    auto* strip = new QWidget;
    strip->setObjectName(u"tabStrip"_s);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(12, 12, 12, 12);
    stripLayout->setSpacing(0);
    for (const MenuTab tab : allMenuTabs()) {
        QPushButton* button = m_tabStrip->addSegment(menuTabTitle(tab), int(tab));
        button->setObjectName(u"tab_"_s + menuTabTitle(tab));
        button->setFont(AppFont::ui(12));
    }
    stripLayout->addWidget(m_tabStrip);
    connect(m_tabButtons, &QButtonGroup::idClicked, this, [this](int id) { m_state->setTab(MenuTab(id)); });
    mainLayout->addWidget(strip);
    mainLayout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0));

    m_tabs->addWidget(scrolled(new NowTab({ stores, m_sources, m_state, m_nowController, m_prep, m_proposals,
                                            [this] { emit openMainWindowRequested(); } })));
    m_tabs->addWidget(scrolled(new ApprovalsTab(m_approvals, m_proposals, *m_state)));
    m_tabs->addWidget(scrolled(new RamTab(stores.resources, *m_state)));
    m_tabs->addWidget(scrolled(new CalendarTab(m_calendar, *m_state)));
    m_tabs->addWidget(scrolled(new CallsTab(m_calls, m_proposals, *m_state)));
    mainLayout->addWidget(m_tabs, 1);
    // A scroll area takes Up and Down for itself; here they move between the rows instead.
    for (QScrollArea* scroll : m_tabs->findChildren<QScrollArea*>())
        scroll->installEventFilter(this);

    // The confirmation sits inside the panel: a separate dialog would take the focus and close the popup.
    m_confirmation->setObjectName(u"terminateConfirmation"_s);
    auto* confirmation = new QVBoxLayout(m_confirmation);
    confirmation->setContentsMargins(12, 0, 12, 12);
    auto* card = column(8);
    card->layout()->addWidget(colorText(u"Terminate process?"_s, 12.5, QFont::DemiBold, QorvTheme::foreground()));
    m_confirmationMessage->setObjectName(u"terminateMessage"_s);
    m_confirmationMessage->setWordWrap(true);
    m_confirmationMessage->setFont(AppFont::ui(11.5));
    card->layout()->addWidget(m_confirmationMessage);
    auto* buttons = new QHBoxLayout;
    m_terminateButton->setObjectName(u"terminateButton"_s);
    connect(m_terminateButton, &QPushButton::clicked, this, [this] {
        const std::optional<ResourceProcessRow> pending = m_state->pendingTerminate();
        m_state->setPendingTerminate(std::nullopt);
        if (pending && m_stores.resources)
            m_stores.resources->terminate(*pending);
    });
    buttons->addWidget(m_terminateButton);
    auto* cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelTerminateButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { m_state->setPendingTerminate(std::nullopt); });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    static_cast<QVBoxLayout*>(card->layout())->addLayout(buttons);
    confirmation->addWidget(menuCard(u"RAM"_s, u"SIGTERM only"_s, card));
    m_confirmation->hide();
    mainLayout->addWidget(m_confirmation);

    m_pages->addWidget(main);
    m_pages->addWidget(m_contactSheet);

    connect(m_state, &MenuBarPanelState::tabChanged, this, &PavonetMenuBarView::showTab);
    connect(m_state, &MenuBarPanelState::pendingTerminateChanged, this, &PavonetMenuBarView::showTerminateConfirmation);
    connect(m_state, &MenuBarPanelState::contactLinkChanged, this, &PavonetMenuBarView::showContactSheet);
    m_tick->setInterval(tickIntervalMs);
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, [this] { m_state->setNow(QDateTime::currentDateTime()); });
    m_calendar->setMeetingPrepRunner(
        [this](const CalEvent& event, bool regenerate) { m_prep->run(event, regenerate); });

    m_chrome->setSingleShot(true);
    m_chrome->setInterval(0);
    connect(m_chrome, &QTimer::timeout, this, &PavonetMenuBarView::refreshChrome);
    connect(m_state, &MenuBarPanelState::nowChanged, this, &PavonetMenuBarView::scheduleChrome);
    connect(m_state, &MenuBarPanelState::tabChanged, this, &PavonetMenuBarView::scheduleChrome);
    connect(m_sources.calendar, &CalendarSource::changed, this, &PavonetMenuBarView::scheduleChrome);
    connect(m_sources.callStatus, &CallStatusSource::changed, this, &PavonetMenuBarView::scheduleChrome);
    if (m_sources.dictation)
        connect(m_sources.dictation, &DictationSwitch::changed, this, &PavonetMenuBarView::scheduleChrome);
    if (stores.engine) {
        connect(stores.engine, &EngineManager::unreadTotalChanged, this, &PavonetMenuBarView::scheduleChrome);
        connect(stores.engine, &EngineManager::runtimeChanged, this, &PavonetMenuBarView::scheduleChrome);
    }
    if (stores.dispatcher)
        connect(stores.dispatcher, &DraftDispatcher::pendingDraftsChanged, this, &PavonetMenuBarView::scheduleChrome);
    if (stores.store)
        connect(stores.store, &AccountStore::accountsChanged, this, &PavonetMenuBarView::scheduleChrome);
    if (stores.resources)
        connect(stores.resources, &ResourceMonitor::snapshotChanged, this, &PavonetMenuBarView::scheduleChrome);
    if (stores.calls)
        connect(stores.calls, &CallRecorder::pendingProposalsChanged, this, &PavonetMenuBarView::scheduleChrome);
    if (stores.approvals)
        connect(stores.approvals, &ApprovalsStore::decisionsChanged, this, &PavonetMenuBarView::scheduleChrome);
    showTab();
    refreshChrome();
}

PavonetMenuBarView::~PavonetMenuBarView() = default;

CalendarSource* PavonetMenuBarView::makeCalendarSource(const MenuBarPanelStores& stores, QObject* parent)
{
    if (stores.calendar)
        return new StoreCalendarSource(stores.calendar, parent);
    return new MirrorCalendarSource(stores.db, parent);
}

CallStatusSource* PavonetMenuBarView::makeCallStatus(const MenuBarPanelStores& stores, QObject* parent)
{
    if (stores.calls && stores.autoRecorder)
        return new RecorderCallStatus(stores.calls, stores.autoRecorder, parent);
    return new IdleCallStatus(stores.db, parent);
}

void PavonetMenuBarView::setQuickCapture(std::function<void()> toggle)
{
    m_quickCaptureToggle = std::move(toggle);
    m_quickCapture->setVisible(bool(m_quickCaptureToggle));
}

QString PavonetMenuBarView::headerSubtitle() const
{
    return MenuBarStatusReader::read({ m_stores.engine, m_stores.dispatcher, m_stores.resources, m_stores.calls,
                                       m_stores.approvals, m_stores.store, m_sources.calendar, m_sources.callStatus },
                                     m_state->now())
        .headerSubtitle();
}

QWidget* PavonetMenuBarView::header()
{
    auto* row = new QWidget;
    row->setObjectName(u"panelHeader"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(new SymbolLabel(u"link.circle.fill"_s, QorvTheme::primary(), 24));
    auto* titles = column(2);
    titles->layout()->addWidget(colorText(u"Pavonet"_s, 14, QFont::DemiBold, QorvTheme::foreground(), 1));
    m_subtitle = colorText(QString(), 11.5, QFont::Normal, QorvTheme::muted(), 1);
    m_subtitle->setObjectName(u"headerSubtitle"_s);
    titles->layout()->addWidget(m_subtitle);
    layout->addWidget(titles, 1);
    m_quickCapture = headerButton(u"bolt.fill"_s, u"Quick capture — task or note (Ctrl+Alt+N anywhere)"_s,
                                  u"quickCaptureButton"_s);
    m_quickCapture->hide();
    connect(m_quickCapture, &QToolButton::clicked, this, [this] {
        if (m_quickCaptureToggle)
            m_quickCaptureToggle();
    });
    layout->addWidget(m_quickCapture);
    QToolButton* open = headerButton(u"macwindow"_s, u"Open Pavonet"_s, u"openButton"_s);
    connect(open, &QToolButton::clicked, this, &PavonetMenuBarView::openMainWindowRequested);
    layout->addWidget(open);
    QToolButton* quit = headerButton(u"power"_s, u"Quit Pavonet"_s, u"quitButton"_s);
    connect(quit, &QToolButton::clicked, this, &PavonetMenuBarView::quitRequested);
    layout->addWidget(quit);
    return row;
}

QWidget* PavonetMenuBarView::dictationRow()
{
    auto* row = new QWidget;
    row->setObjectName(u"dictationRow"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 9, 14, 9);
    layout->setSpacing(10);
    m_dictationIcon = new QWidget;
    m_dictationIcon->setFixedWidth(18);
    auto* iconLayout = new QHBoxLayout(m_dictationIcon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dictationIcon);
    auto* texts = column(2);
    texts->layout()->addWidget(colorText(u"Dictation Anywhere"_s, 12.5, QFont::DemiBold, QorvTheme::foreground(), 1));
    m_dictationDetail = colorText(QString(), 10.5, QFont::Normal, QorvTheme::muted(), 1);
    m_dictationDetail->setObjectName(u"dictationDetail"_s);
    texts->layout()->addWidget(m_dictationDetail);
    layout->addWidget(texts, 1);
    m_dictationSwitch = new QCheckBox;
    m_dictationSwitch->setObjectName(u"dictationSwitch"_s);
    m_dictationSwitch->setAccessibleName(u"Dictation Anywhere"_s);
    connect(m_dictationSwitch, &QCheckBox::clicked, this, [this](bool on) {
        // The switch shows the published value: the click asks, the controller's change redraws.
        m_dictationSwitch->setChecked(!on);
        if (m_sources.dictation)
            m_sources.dictation->setEnabled(on);
    });
    layout->addWidget(m_dictationSwitch);
    return row;
}

void PavonetMenuBarView::scheduleChrome()
{
    // Opening the panel sets its clock, which redraws the chrome; while hidden nothing needs drawing.
    if (isVisible() && !m_chrome->isActive())
        m_chrome->start();
}

void PavonetMenuBarView::refreshChrome()
{
    m_subtitle->setText(headerSubtitle());

    DictationSwitch* dictation = m_sources.dictation;
    const bool enabled = dictation && dictation->isEnabled();
    clearLayoutLater(m_dictationIcon->layout());
    m_dictationIcon->layout()->addWidget(
        new SymbolLabel(u"mic.fill"_s, enabled ? QorvTheme::primary() : QorvTheme::muted(), 13));
    QString detail = u"Hotkey Ctrl+Alt+D"_s;
    if (dictation)
        detail += u" · "_s + dictation->selectedLanguageShortName();
    m_dictationDetail->setText(detail);
    m_dictationSwitch->setChecked(enabled);
    m_dictationSwitch->setEnabled(dictation != nullptr);

    // Made again with the chrome, every few seconds: one that had the keyboard gives it to the new one.
    const QWidget* focus = QApplication::focusWidget();
    const bool bannerHadFocus = focus && m_bannerSlot->isAncestorOf(focus);
    clearLayoutLater(m_bannerSlot->layout());
    const QDateTime now = m_state->now();
    const std::optional<CalEvent> next = m_sources.calendar->nextMeeting(now);
    m_bannerSlot->setVisible(bool(next));
    if (!next)
        return;
    // The Now tab shows no banner but keeps its height, so switching tabs never moves the strip under the pointer.
    const bool reserveOnly = m_state->tab() == MenuTab::Now;
    const std::optional<QUrl> url = m_sources.calendar->meetingURL(*next);
    auto* banner = new ClickArea([this, url] {
        if (url)
            QDesktopServices::openUrl(*url);
        else
            m_sources.calendar->openCalendarApp();
    });
    banner->setObjectName(u"meetingBanner"_s);
    banner->setAttribute(Qt::WA_StyledBackground);
    // Drawn again in the appearance switched to: the light one's grey under the dark one's text read at 1.4:1.
    ThemeTint::setStyleSheet(banner, [](Appearance appearance) {
        QColor fill = QorvTheme::panelSecondary().resolve(appearance);
        fill.setAlphaF(0.45);
        return u"#meetingBanner{background:%1;}"_s.arg(fill.name(QColor::HexArgb));
    });
    banner->setToolTip(url ? u"Join "_s + next->title : u"Open Calendar"_s);
    auto* layout = new QHBoxLayout(banner);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    auto* icon = new SymbolLabel(url ? u"video.fill"_s : u"calendar.badge.clock"_s, QorvTheme::primary(), 17);
    icon->setFixedWidth(22);
    layout->addWidget(icon);
    auto* texts = column(2);
    texts->layout()->addWidget(colorText(m_sources.calendar->nextMeetingHeadline(*next, now), 12.5, QFont::DemiBold,
                                         QorvTheme::foreground(), 1));
    QLabel* title = colorText(next->title + (url ? u" · click to join"_s : QString()), 11.5, QFont::Normal,
                              QorvTheme::muted(), 1);
    title->setObjectName(u"bannerTitle"_s);
    texts->layout()->addWidget(title);
    layout->addWidget(texts, 1);
    auto* times = column(2);
    QLabel* countdown
        = colorText(m_sources.calendar->compactCountdown(next->start, now), 13, QFont::Bold, QorvTheme::primary(), 1);
    countdown->setAlignment(Qt::AlignRight);
    times->layout()->addWidget(countdown);
    QLabel* range = colorText(CalendarTabController::timeRange(*next, now), 10.5, QFont::Normal, QorvTheme::muted(), 1);
    range->setAlignment(Qt::AlignRight);
    times->layout()->addWidget(range);
    layout->addWidget(times);
    QWidget* divider = new Divider(Qt::Horizontal, QorvTheme::border(), 1.0);
    m_bannerSlot->layout()->addWidget(banner);
    m_bannerSlot->layout()->addWidget(divider);
    // Tab reaches it under the header, where it shows, not after the tab.
    FocusChain::keepInPlace(m_bannerSlot);
    // The slot keeps the banner's height on every tab, the Now tab included, where the banner itself is hidden.
    m_bannerSlot->setFixedHeight(banner->sizeHint().height() + divider->minimumHeight());
    banner->setVisible(!reserveOnly);
    divider->setVisible(!reserveOnly);
    if (bannerHadFocus && !reserveOnly)
        banner->setFocus(Qt::OtherFocusReason);
}

void PavonetMenuBarView::opened()
{
    m_state->setNow(QDateTime::currentDateTime());
    if (m_stores.resources)
        m_stores.resources->start();
    if (m_stores.calls)
        m_stores.calls->refresh();
    m_sources.callStatus->refresh();
    m_sources.calendar->refresh();
}

void PavonetMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    opened();
    scheduleChrome();
    m_tick->start();
}

void PavonetMenuBarView::hideEvent(QHideEvent* event)
{
    m_tick->stop();
    // Closing the panel dismisses the confirmation without signalling.
    m_state->setPendingTerminate(std::nullopt);
    QWidget::hideEvent(event);
}

void PavonetMenuBarView::showTab()
{
    const int index = int(m_state->tab());
    if (QAbstractButton* button = m_tabButtons->button(index))
        button->setChecked(true);
    m_tabs->setCurrentIndex(index);
}

void PavonetMenuBarView::showTerminateConfirmation()
{
    const std::optional<ResourceProcessRow> row = m_state->pendingTerminate();
    if (!row) {
        m_confirmation->hide();
        return;
    }
    m_confirmationMessage->setText(QString::asprintf("PID %lld", row->pid) + u" \u00B7 "_s + row->memoryLabel()
                                   + u". Use this only for apps you recognize."_s);
    m_terminateButton->setText(u"Terminate "_s + row->name());
    m_confirmation->show();
}

void PavonetMenuBarView::showContactSheet()
{
    m_pages->setCurrentIndex(m_state->linkingProposal() ? 1 : 0);
}

void PavonetMenuBarView::keyPressEvent(QKeyEvent* event)
{
    // Outside a dialog a push button takes only Space; in the panel Enter presses it too.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && isAncestorOf(button)) {
            button->click();
            return;
        }
    }
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && event->modifiers() == Qt::NoModifier
        && stepFocus(event->key() == Qt::Key_Down))
        return;
    QWidget::keyPressEvent(event);
}

bool PavonetMenuBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && key->modifiers() == Qt::NoModifier
            && stepFocus(key->key() == Qt::Key_Down))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool PavonetMenuBarView::stepFocus(bool forward)
{
    QWidget* from = focusWidget();
    if (!from || !isAncestorOf(from))
        return false;
    const int fromY = from->mapTo(this, QPoint(0, 0)).y();
    for (QWidget* at = forward ? from->nextInFocusChain() : from->previousInFocusChain(); at && at != from;
         at = forward ? at->nextInFocusChain() : at->previousInFocusChain()) {
        if (!isAncestorOf(at))
            continue;
        if ((at->focusPolicy() & Qt::TabFocus) && at->isEnabled() && at->isVisible()) {
            // A control beside the focused one (the next tab, a row's second button) is Left and Right's; one that
            // wrapped round to the top is not below it either.
            const int y = at->mapTo(this, QPoint(0, 0)).y();
            if (forward ? y <= fromY : y >= fromY)
                continue;
            // Up into the tab strip lands on the chosen tab, as Tab into a radio group does.
            if (auto* button = qobject_cast<QAbstractButton*>(at);
                button && button->group() && button->group()->checkedButton())
                at = button->group()->checkedButton();
            at->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            for (QWidget* parent = at->parentWidget(); parent && parent != this; parent = parent->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(parent))
                    scroll->ensureWidgetVisible(at);
            }
            return true;
        }
    }
    return false;
}
