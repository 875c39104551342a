#include "work/kit/WorkHeader.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/ThemeTint.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkConsoleRules.h"
#include "work/create/WorkCreateController.h"
#include "work/create/WorkCreateRules.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

struct CreateItem
{
    const char16_t* title;
    const char16_t* symbol;
    WorkCreateFlow flow;
};

constexpr CreateItem createItems[] = {
    { u"Context", u"square.stack.3d.up", WorkCreateFlow::Context },
    { u"Work Item", u"checklist", WorkCreateFlow::Item },
    { u"Note", u"note.text", WorkCreateFlow::Note },
    { u"Ask", u"questionmark.bubble", WorkCreateFlow::Ask },
};
} // namespace

WorkHeader::WorkHeader(WorkConsoleController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_create(new QToolButton(this))
    , m_actions(new QHBoxLayout)
{
    setFixedHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addStretch(1);
    m_title = new WorkText({}, AppFont::serif(24, QFont::DemiBold), QorvTheme::foreground(), 1, this);
    m_subtitle = new WorkText({}, AppFont::ui(12.5), QorvTheme::muted(), 1, this);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    m_actions->setSpacing(7);
    m_create->setText(u"Create"_s);
    m_create->setFont(AppFont::ui(12, QFont::DemiBold));
    m_create->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ThemeTint::follow(m_create, u"icon"_s, [create = m_create](Appearance appearance) {
        create->setIcon(Icon::icon(u"plus"_s, QorvTheme::foreground().resolve(appearance), 14));
    });
    m_create->setAutoRaise(true);
    m_create->setPopupMode(QToolButton::InstantPopup);
    m_create->setCursor(Qt::PointingHandCursor);
    auto* menu = new QMenu(m_create);
    const QColor iconColor = QorvTheme::foreground().resolve(QorvTheme::appearanceOf(this));
    for (const CreateItem& item : createItems) {
        QAction* action = menu->addAction(Icon::icon(QString::fromUtf16(item.symbol), iconColor, 16),
                                          QString::fromUtf16(item.title));
        connect(action, &QAction::triggered, controller,
                [controller, flow = item.flow] { controller->create()->beginCreate(flow); });
    }
    m_create->setMenu(menu);
    m_actions->addWidget(m_create);
    row->addLayout(m_actions);

    connect(controller, &WorkConsoleController::snapshotChanged, this, &WorkHeader::refresh);
    connect(controller, &WorkConsoleController::selectedContextChanged, this, &WorkHeader::refresh);
    refresh();
}

void WorkHeader::refresh()
{
    const WorkContextSeed selected = m_controller->selectedContext();
    m_title->setText(selected.title);
    m_subtitle->setText(selected.subtitle);
    // One line each beside the buttons: a longer title ends in an ellipsis ("Backend ..." at 1280 pixels), so the
    // pointer shows each whole.
    m_title->setToolTip(OutsideText::tooltipLines(OutsideText::line(selected.title)));
    m_subtitle->setToolTip(OutsideText::tooltipLines(OutsideText::line(selected.subtitle)));
    const QList<WorkTopAction> actions
        = WorkConsoleRules::contextualTopActions(m_controller->config(), m_controller->selectedPersistentContext());
    if (actions == m_shownActions)
        return;
    m_shownActions = actions;
    qDeleteAll(m_actionButtons);
    m_actionButtons.clear();
    const PillButton::Colors first { ThemeColor::fixed(m_controller->config().accent), ThemeColor::fixed(0xFFFFFF),
                                     std::nullopt };
    for (int i = 0; i < actions.size(); ++i) {
        auto* button = new PillButton(actions.at(i).title, i == 0 ? first : PillButton::secondaryColors(), this);
        button->setSymbol(actions.at(i).icon);
        connect(button, &QAbstractButton::clicked, m_controller,
                [controller = m_controller, title = actions.at(i).title] {
                    controller->create()->beginQuickAction(title, WorkCreateRules::topActionSubtitle(title));
                });
        m_actions->addWidget(button);
        m_actionButtons.append(button);
    }
}

QString WorkHeader::title() const
{
    return m_title->text();
}

QString WorkHeader::subtitle() const
{
    return m_subtitle->text();
}

void WorkHeader::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panel().resolve(QorvTheme::appearanceOf(this)));
}
