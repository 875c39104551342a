#include "menubar/PavonetMenuBarView.h"

#include "calendar/CallRecorder.h"
#include "engines/EngineManager.h"
#include "menubar/ApprovalsTab.h"
#include "menubar/ApprovalsTabController.h"
#include "menubar/CalendarTab.h"
#include "menubar/CallsTab.h"
#include "menubar/CallsTabController.h"
#include "menubar/ContactLinkSheet.h"
#include "menubar/IdleCallStatus.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuRows.h"
#include "menubar/MirrorCalendarSource.h"
#include "menubar/ProposalController.h"
#include "menubar/RamTab.h"
#include "menubar/ResourceMonitor.h"
#include "menubar/WorkConsoleShortcuts.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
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
    scroll->setWidget(content);
    return scroll;
}

struct ConsoleButton
{
    QString title;
    QString icon;
    QString area;
};
} // namespace

PavonetMenuBarView::PavonetMenuBarView(const MenuBarPanelStores& stores, QWidget* parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_state(new MenuBarPanelState(this))
    , m_calendarSource(new MirrorCalendarSource(stores.engine ? stores.engine->db() : nullptr, this))
    , m_callStatus(new IdleCallStatus(stores.engine ? stores.engine->db() : nullptr, this))
    , m_approvals(new ApprovalsTabController(stores.engine, stores.calls, stores.approvals, *m_state, this))
    , m_proposals(new ProposalController(stores.calls, *m_state, this))
    , m_calendar(
          new CalendarTabController(m_calendarSource, stores.engine ? stores.engine->db() : nullptr, *m_state, this))
    , m_calls(new CallsTabController(stores.calls, m_callStatus, this))
    , m_tabButtons(new QButtonGroup(this))
    , m_tabs(new QStackedWidget)
    , m_pages(new QStackedWidget)
    , m_confirmation(new QWidget)
    , m_confirmationMessage(new QLabel)
    , m_terminateButton(new QPushButton)
    , m_contactSheet(new ContactLinkSheet(m_proposals, *m_state))
    , m_tick(new QTimer(this))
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
    auto* strip = new QWidget;
    strip->setObjectName(u"tabStrip"_s);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(12, 12, 12, 12);
    stripLayout->setSpacing(0);
    for (const MenuTab tab : allMenuTabs()) {
        auto* button = new QPushButton(menuTabTitle(tab));
        button->setObjectName(u"tab_"_s + menuTabTitle(tab));
        button->setCheckable(true);
        button->setFont(AppFont::ui(12));
        m_tabButtons->addButton(button, int(tab));
        stripLayout->addWidget(button);
    }
    m_tabButtons->setExclusive(true);
    connect(m_tabButtons, &QButtonGroup::idClicked, this, [this](int id) { m_state->setTab(MenuTab(id)); });
    mainLayout->addWidget(strip);
    mainLayout->addWidget(tintedDivider(QorvTheme::border(), 1.0));

    m_tabs->addWidget(scrolled(nowPage()));
    m_tabs->addWidget(scrolled(new ApprovalsTab(m_approvals, m_proposals, *m_state)));
    m_tabs->addWidget(scrolled(new RamTab(stores.resources, *m_state)));
    m_tabs->addWidget(scrolled(new CalendarTab(m_calendar, *m_state)));
    m_tabs->addWidget(scrolled(new CallsTab(m_calls, m_proposals, *m_state)));
    mainLayout->addWidget(m_tabs, 1);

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
    connect(m_tick, &QTimer::timeout, this, [this] { m_state->setNow(QDateTime::currentDateTime()); });
    showTab();
}

PavonetMenuBarView::~PavonetMenuBarView() = default;

void PavonetMenuBarView::setMeetingPrepRunner(CalendarTabController::MeetingPrepRunner runner)
{
    m_calendar->setMeetingPrepRunner(std::move(runner));
}

void PavonetMenuBarView::opened()
{
    m_state->setNow(QDateTime::currentDateTime());
    if (m_stores.resources)
        m_stores.resources->start();
    if (m_stores.calls)
        m_stores.calls->refresh();
    m_callStatus->refresh();
    m_calendarSource->refresh();
}

void PavonetMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    opened();
    m_tick->start();
}

void PavonetMenuBarView::hideEvent(QHideEvent* event)
{
    m_tick->stop();
    // Closing the panel dismisses the confirmation without signalling.
    m_state->setPendingTerminate(std::nullopt);
    QWidget::hideEvent(event);
}

QWidget* PavonetMenuBarView::nowPage()
{
    auto* page = column(12, 12);
    page->setObjectName(u"nowTab"_s);
    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(8);
    const ConsoleButton buttons[] = {
        { u"Jex"_s, u"sparkles"_s, u"jex"_s },   { u"DEV"_s, u"waveform.path.ecg"_s, u"dev"_s },
        { u"GTM"_s, u"target"_s, u"gtm"_s },     { u"CX"_s, u"person.2"_s, u"cx"_s },
        { u"Ops"_s, u"building.2"_s, u"ops"_s },
    };
    int index = 0;
    for (const ConsoleButton& entry : buttons) {
        auto* button = new QPushButton(entry.title);
        button->setObjectName(u"consoleButton_"_s + entry.area);
        button->setFont(AppFont::ui(12, QFont::DemiBold));
        button->setIcon(Icon::icon(entry.icon, QorvTheme::foreground().resolve(QorvTheme::appearanceOf(this))));
        button->setMinimumHeight(34);
        connect(button, &QPushButton::clicked, this, [this, area = entry.area] {
            WorkConsoleShortcuts::open(area, [this] { emit openMainWindowRequested(); });
        });
        gridLayout->addWidget(button, index / 2, index % 2);
        ++index;
    }
    page->layout()->addWidget(menuCard(u"Work Console"_s, u"terminal + agents"_s, grid));
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    return page;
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
