#include "work/console/WorkTabBar.h"

#include "ui/AppFont.h"
#include "ui/FocusChain.h"
#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "work/console/WorkConsoleController.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkSelectableButton.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr int paddingX = 9;
constexpr int buttonHeight = 30;
constexpr qreal symbolSize = 13;
constexpr int symbolGap = 5;

// One tab: its symbol and title; while selected, on the foreground colour.
class WorkTabButton final : public WorkSelectableButton
{
public:
    WorkTabButton(WorkConsoleTab tab, QWidget* parent)
        : WorkSelectableButton(parent)
        , m_tab(tab)
    {
        setText(workConsoleTabRawValue(tab));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(AppFont::ui(11.5, QFont::DemiBold));
        return { int(symbolSize) + symbolGap + metrics.horizontalAdvance(text()) + 2 * paddingX, buttonHeight };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Appearance appearance = QorvTheme::appearanceOf(this);
        const bool selected = isSelected();
        QPainter painter(this);
        const WorkPaint paint = selected
            ? WorkPaint { .fill = QorvTheme::foreground(), .radius = 7 }
            : WorkPaint { .fill = QorvTheme::panel(), .stroke = QorvTheme::border(), .radius = 7 };
        paint.paint(painter, rect(), this);
        // On the foreground fill the text takes the panel colour: white in the light appearance, and still
        // readable on the light fill of the dark one.
        const QColor textColor = (selected ? QorvTheme::panel() : QorvTheme::muted()).resolve(appearance);
        const QFont font = AppFont::ui(11.5, selected ? QFont::DemiBold : QFont::Normal);
        qreal x = paddingX;
        Icon::paint(painter, QRectF(x, (height() - symbolSize) / 2, symbolSize, symbolSize), workConsoleTabIcon(m_tab),
                    textColor, symbolSize);
        x += symbolSize + symbolGap;
        painter.setFont(font);
        painter.setPen(textColor);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        FocusRing::paint(painter, this, QRectF(rect()), 7,
                         (selected ? QorvTheme::foreground() : QorvTheme::panel()).resolve(appearance));
    }

private:
    WorkConsoleTab m_tab;
};
} // namespace

WorkTabBar::WorkTabBar(WorkConsoleController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_row(new QHBoxLayout(this))
{
    setFixedHeight(46);
    m_row->setContentsMargins(10, 0, 10, 0);
    m_row->setSpacing(6);
    m_row->addStretch(1);
    connect(controller, &WorkConsoleController::selectedTabChanged, this, &WorkTabBar::refresh);
    connect(controller, &WorkConsoleController::snapshotChanged, this, &WorkTabBar::refresh);
    connect(controller, &WorkConsoleController::selectedContextChanged, this, &WorkTabBar::refresh);
    refresh();
}

void WorkTabBar::refresh()
{
    const QList<WorkConsoleTab> tabs = m_controller->visibleTabs();
    if (tabs != m_shown) {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        m_shown = tabs;
        for (int i = 0; i < tabs.size(); ++i) {
            auto* button = new WorkTabButton(tabs.at(i), this);
            connect(button, &QAbstractButton::clicked, m_controller,
                    [controller = m_controller, tab = tabs.at(i)] { controller->setSelectedTab(tab); });
            m_row->insertWidget(i, button);
            m_buttons.append(button);
        }
        // Made again once the context is known, the tabs would come last in Tab's order, after the inspector.
        FocusChain::followLayout(this);
    }
    for (int i = 0; i < m_buttons.size(); ++i)
        static_cast<WorkTabButton*>(m_buttons.at(i))->setSelected(m_shown.at(i) == m_controller->selectedTab());
}

QAbstractButton* WorkTabBar::button(WorkConsoleTab tab) const
{
    const qsizetype index = m_shown.indexOf(tab);
    return index < 0 ? nullptr : m_buttons.at(index);
}

void WorkTabBar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
}
