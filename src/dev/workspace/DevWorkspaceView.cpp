#include "dev/workspace/DevWorkspaceView.h"

#include "browserqa/ChromiumBrowserController.h"
#include "dev/projects/DevProjectRail.h"
#include "dev/workspace/DevWorkspaceContent.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "dev/workspace/DevWorkspaceTabBar.h"
#include "ui/Divider.h"
#include "ui/FocusChain.h"
#include "ui/QorvTheme.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace DevWorkspaceViewParts {
class Workbench final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(24, 24, 26)); }
};

// A tab or inspector is replaced from inside its own button handlers (a record made from the terminal opens the
// Tasks tab, the inspector collapses itself): it leaves the screen now and is freed once that handler has returned.
void retire(QWidget* widget, QObject* controller)
{
    QObject::disconnect(controller, nullptr, widget, nullptr);
    widget->hide();
    widget->deleteLater();
}
} // namespace DevWorkspaceViewParts

using namespace DevWorkspaceViewParts;

DevWorkspaceView::DevWorkspaceView(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    controller->setParent(this);
    // Pages in the workspace's browser are told the screen it shows on, as a browser window opened there tells them.
    controller->browser()->setScreenSize(
        [view = QPointer<QWidget>(this)] { return view && view->screen() ? view->screen()->size() : QSize(); });
    m_columns = new QHBoxLayout(this);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(0);
    m_rail = new DevProjectRail(controller, this);
    m_rail->setFixedWidth(railWidth);
    m_columns->addWidget(m_rail);
    m_columns->addWidget(new Divider(Qt::Vertical, QorvTheme::border(), 1.0, this));

    auto* workbench = new Workbench(this);
    m_workbench = new QVBoxLayout(workbench);
    m_workbench->setContentsMargins(0, 0, 0, 0);
    m_workbench->setSpacing(0);
    m_tabBar = new DevWorkspaceTabBar(controller, workbench);
    m_workbench->addWidget(m_tabBar);
    m_workbench->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, workbench));
    m_columns->addWidget(workbench, 1);
    m_columns->addWidget(new Divider(Qt::Vertical, QorvTheme::border(), 1.0, this));

    m_shownTab = controller->state().workspaceTab;
    m_content = DevWorkspaceContent::makeTab(m_shownTab, controller, workbench);
    m_workbench->addWidget(m_content, 1);
    m_shownCollapsed = controller->state().inspectorCollapsed;
    showInspector();

    // A click anywhere in the area that lands on nothing focusable still puts the keyboard here, so the area's
    // shortcuts work after any click into it.
    setFocusPolicy(Qt::ClickFocus);
    addShortcuts();
    connect(controller, &DevWorkspaceController::viewChanged, this, [this] { m_changed.request(); });
}

void DevWorkspaceView::addShortcuts()
{
    const auto add = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_controller, action);
    };
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), [c = m_controller] { c->requestSearchFocus(); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
        [c = m_controller] { c->createLocalSession(QStringLiteral("Shell"), std::nullopt); });
    const QList<DevInspectorTab>& tabs = allDevInspectorTabs();
    for (qsizetype i = 0; i < tabs.size(); ++i)
        add(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)),
            [c = m_controller, tab = tabs.at(i)] { c->setInspectorTab(tab); });
}

QDialog* DevWorkspaceView::sheet(DevWorkspaceSheet sheet) const
{
    const auto found = m_sheets.find(sheet);
    return found == m_sheets.end() ? nullptr : found->second.data();
}

void DevWorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window coming back from being minimised reads again, but the keyboard stays where the user left it.
    // Otherwise the area's shortcuts answer from the moment it is shown (a terminal shown in it takes the keyboard
    // after this).
    if (!event->spontaneous() && !isAncestorOf(QApplication::focusWidget()))
        focusFirstControl();
    m_controller->appeared();
}

void DevWorkspaceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_controller->disappeared();
}

void DevWorkspaceView::refresh()
{
    showContent();
    showInspector();
    showSheets();
    // A replaced tab or inspector took the focused widget with it: the keyboard stays in the area.
    if (isVisible() && !window()->focusWidget())
        focusFirstControl();
}

void DevWorkspaceView::focusFirstControl()
{
    // The focus goes where a keyboard user sees it: the area itself draws no ring.
    for (QWidget* at = nextInFocusChain(); at != this; at = at->nextInFocusChain()) {
        if (isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus) && at->isEnabled() && at->isVisibleTo(this)) {
            at->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void DevWorkspaceView::showContent()
{
    const DevWorkspaceTab tab = m_controller->state().workspaceTab;
    if (tab == m_shownTab)
        return;
    m_shownTab = tab;
    QWidget* content = DevWorkspaceContent::makeTab(tab, m_controller, m_content->parentWidget());
    m_workbench->replaceWidget(m_content, content);
    retire(m_content, m_controller);
    m_content = content;
    // Tab reaches the new page between the tab bar and the inspector, where it shows.
    FocusChain::keepInPlace(content->parentWidget());
}

void DevWorkspaceView::showInspector()
{
    const bool collapsed = m_controller->state().inspectorCollapsed;
    if (m_inspector && collapsed == m_shownCollapsed)
        return;
    m_shownCollapsed = collapsed;
    QWidget* inspector = collapsed ? DevWorkspaceContent::makeCollapsedInspector(m_controller, this)
                                   : DevWorkspaceContent::makeInspector(m_controller, this);
    inspector->setFixedWidth(collapsed ? collapsedInspectorWidth : inspectorWidth);
    if (m_inspector) {
        m_columns->replaceWidget(m_inspector, inspector);
        retire(m_inspector, m_controller);
        FocusChain::keepInPlace(this);
    } else {
        m_columns->addWidget(inspector);
    }
    m_inspector = inspector;
}

void DevWorkspaceView::showSheets()
{
    for (DevWorkspaceSheet kind : { DevWorkspaceSheet::BrowserBug, DevWorkspaceSheet::ProjectEditor,
                                    DevWorkspaceSheet::OpsAsk, DevWorkspaceSheet::OpsOrder }) {
        const bool wanted = sheetPresented(m_controller->state(), kind);
        QPointer<QDialog>& shown = m_sheets[kind];
        if (wanted && !shown) {
            auto* dialog = new QDialog(this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowTitle(DevWorkspaceContent::sheetTitle(kind));
            dialog->setWindowModality(Qt::WindowModal);
            auto* layout = new QVBoxLayout(dialog);
            layout->setContentsMargins(18, 18, 18, 18);
            layout->setSizeConstraint(QLayout::SetFixedSize);
            QWidget* content = DevWorkspaceContent::makeSheet(kind, m_controller, dialog);
            content->setFixedWidth(DevWorkspaceContent::sheetWidth(kind) - 36);
            layout->addWidget(content);
            // Closing the window by any means clears the flag.
            connect(dialog, &QDialog::finished, m_controller,
                    [c = m_controller, kind] { c->setSheetPresented(kind, false); });
            shown = dialog;
            dialog->open();
        } else if (!wanted && shown) {
            shown->close();
        }
    }
}

void DevWorkspaceView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
}
