#include "dev/inspector/DevInspector.h"

#include "base/OutsideText.h"
#include "dev/inspector/DevInspectorPanels.h"
#include "dev/kit/DevButton.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/Divider.h"
#include "ui/FocusChain.h"
#include "ui/MessageBar.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace DevInspectorLooks {
DevLook foldLook()
{
    DevLook look;
    look.symbol = QStringLiteral("sidebar.right");
    look.symbolSize = 11.5;
    look.content = QorvTheme::muted();
    look.paddingX = 2;
    look.height = 22;
    return look;
}

DevLook openLook()
{
    DevLook look;
    look.symbol = QStringLiteral("sidebar.right");
    look.symbolSize = 13;
    look.content = QorvTheme::muted();
    look.fill = QorvTheme::panelSecondary();
    look.width = 28;
    look.height = 28;
    return look;
}

DevLook tabLook(bool selected)
{
    DevLook look;
    look.font = AppFont::ui(10.5, selected ? QFont::DemiBold : QFont::Normal);
    look.content = selected ? QorvTheme::background() : QorvTheme::muted();
    look.fill = selected ? QorvTheme::foreground() : QorvTheme::panelSecondary();
    look.paddingX = 2;
    look.height = 26;
    return look;
}

// The header band: the second panel colour behind its row.
class Header final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
    }
};
} // namespace DevInspectorLooks

using namespace DevInspectorLooks;

DevInspector::DevInspector(DevWorkspaceController* controller, bool collapsed, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_collapsed(collapsed)
{
    const QString area = workConsoleAreaLabel(controller->context().area);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    if (collapsed) {
        column->setContentsMargins(0, 8, 0, 0);
        m_toggle = new DevButton(openLook(), this);
        m_toggle->setToolTip(QStringLiteral("Open ") + area + QStringLiteral(" inspector"));
        connect(m_toggle, &QAbstractButton::clicked, controller,
                [controller] { controller->setInspectorCollapsed(false); });
        column->addWidget(m_toggle, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return;
    }
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new Header(this);
    header->setFixedHeight(34);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(10, 0, 10, 0);
    headerRow->setSpacing(6);
    m_title = new TextLabel(area + QStringLiteral(" Control"), AppFont::ui(12.5, QFont::DemiBold),
                            TextLabel::Tone::Foreground, header);
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    m_toggle = new DevButton(foldLook(), header);
    m_toggle->setToolTip(QStringLiteral("Collapse inspector"));
    connect(m_toggle, &QAbstractButton::clicked, controller, [controller] { controller->setInspectorCollapsed(true); });
    headerRow->addWidget(m_toggle);
    // The host is any text a writer stored: a long one ends in an ellipsis, whole in the tooltip.
    m_host = new ClampedText(QString(), AppFont::ui(10.5, QFont::Medium), QorvTheme::muted(), 1, header);
    m_host->setMaximumWidth(70);
    headerRow->addWidget(m_host);
    column->addWidget(header);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(6, 6, 6, 6);
    strip->setSpacing(4);
    for (DevInspectorTab tab : allDevInspectorTabs()) {
        auto* button = new DevButton(tabLook(false), this);
        button->setText(devInspectorTabRawValue(tab));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumWidth(10);
        connect(button, &QAbstractButton::clicked, controller, [controller, tab] { controller->setInspectorTab(tab); });
        strip->addWidget(button, 1);
        m_tabButtons << button;
    }
    column->addLayout(strip);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));
    // Outside the panel, which is built afresh after every write: the message stays until dismissed or a press
    // succeeds.
    m_error = new MessageBar(this);
    connect(m_error, &MessageBar::dismissRequested, m_error, [this] { m_error->setText(QString()); });
    column->addWidget(m_error);

    m_scroll = new QScrollArea(this);
    // Tab goes to the inspector's controls, and it scrolls to the one it reaches.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &DevInspector::refresh);
    for (auto signal : { &DevWorkspaceController::viewChanged, &DevWorkspaceController::selectionChanged,
                         &DevWorkspaceController::sessionsChanged, &DevWorkspaceController::devRowsChanged,
                         &DevWorkspaceController::listsChanged, &DevWorkspaceController::refreshed })
        connect(controller, signal, this, &DevInspector::scheduleRefresh);
    if (WebSync* webSync = controller->dependencies().webSync) {
        for (auto signal : { &WebSync::changed, &WebSync::workspacesChanged })
            connect(webSync, signal, this, &DevInspector::scheduleRefresh);
        connect(webSync, &WebSync::selectedWorkspaceIdChanged, this, &DevInspector::scheduleRefresh);
    }
    refresh();
}

void DevInspector::scheduleRefresh()
{
    if (!m_coalesce.isActive())
        m_coalesce.start();
}

void DevInspector::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    const QList<DevInspectorTab>& tabs = allDevInspectorTabs();
    for (qsizetype i = 0; i < tabs.size(); ++i)
        m_tabButtons.at(i)->setLook(tabLook(tabs.at(i) == state.inspectorTab));
    const OpsProjectRow* project = m_controller->selectedProject();
    m_host->setText(project ? OutsideText::shown(project->execHost, OutsideText::wordUnits) : QStringLiteral("local"));
    m_host->setToolTip(OutsideText::tooltipLines(m_host->text()));

    DevInspectorPanelRecords records = DevInspectorPanels::records(m_controller, state.inspectorTab);
    if (m_shown == records)
        return;
    m_shown = std::move(records);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(10);
    switch (state.inspectorTab) {
    case DevInspectorTab::Team:
        m_panel = DevInspectorPanels::team(m_controller, page);
        break;
    case DevInspectorTab::Tasks:
        m_panel = DevInspectorPanels::tasks(m_controller, page,
                                            [error = QPointer<MessageBar>(m_error)](const QString& text) {
                                                if (error)
                                                    error->setText(text);
                                            });
        break;
    case DevInspectorTab::Activity:
        m_panel = DevInspectorPanels::activity(m_controller, page);
        break;
    case DevInspectorTab::Context:
        m_panel = DevInspectorPanels::context(m_controller, page);
        break;
    }
    column->addWidget(m_panel);
    column->addStretch(1);
    // The scroll position survives a redraw of the same panel.
    const int scrolled = state.inspectorTab == m_shownTab ? m_scroll->verticalScrollBar()->value() : 0;
    m_shownTab = state.inspectorTab;
    m_scroll->setWidget(page);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    FocusChain::keepInPlace(m_scroll);
}

QString DevInspector::errorText() const
{
    return m_error ? m_error->text() : QString();
}

QString DevInspector::titleText() const
{
    return m_title ? m_title->text() : QString();
}

QString DevInspector::hostText() const
{
    return m_host ? m_host->text() : QString();
}

void DevInspector::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panel().resolve(QorvTheme::appearanceOf(this)));
}
