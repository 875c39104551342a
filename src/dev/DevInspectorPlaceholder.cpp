#include "dev/DevInspectorPlaceholder.h"

#include "dev/DevButton.h"
#include "dev/DevPlaceholderPanel.h"
#include "dev/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace DevInspectorPlaceholderLooks {
DevLook toggleLook(const QString& symbol)
{
    DevLook look;
    look.symbol = symbol;
    look.symbolSize = 12;
    look.content = QorvTheme::muted();
    look.width = 22;
    look.height = 22;
    look.radius = 6;
    return look;
}

DevLook tabLook(bool selected)
{
    DevLook look;
    look.font = AppFont::ui(10.5, selected ? QFont::DemiBold : QFont::Normal);
    look.content = selected ? QorvTheme::background() : QorvTheme::muted();
    look.fill = selected ? std::optional<ThemeColor>(QorvTheme::foreground()) : std::nullopt;
    look.paddingX = 6;
    look.height = 22;
    look.radius = 6;
    return look;
}
} // namespace DevInspectorPlaceholderLooks

using namespace DevInspectorPlaceholderLooks;

DevInspectorPlaceholder::DevInspectorPlaceholder(DevWorkspaceController* controller, bool collapsed, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_collapsed(collapsed)
    , m_layout(new QVBoxLayout(this))
{
    if (collapsed) {
        m_layout->setContentsMargins(5, 8, 5, 8);
        auto* expand = new DevButton(toggleLook(QStringLiteral("sidebar.right")), this);
        expand->setToolTip(QStringLiteral("Show inspector"));
        connect(expand, &QAbstractButton::clicked, controller,
                [controller] { controller->setInspectorCollapsed(false); });
        m_layout->addWidget(expand, 0, Qt::AlignHCenter);
        m_layout->addStretch(1);
        return;
    }
    m_layout->setContentsMargins(10, 10, 10, 10);
    m_layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(new TextLabel(QStringLiteral("Inspector"), AppFont::ui(12.5, QFont::DemiBold),
                                    TextLabel::Tone::Foreground, this));
    header->addStretch(1);
    auto* collapse = new DevButton(toggleLook(QStringLiteral("sidebar.right")), this);
    collapse->setToolTip(QStringLiteral("Hide inspector"));
    connect(collapse, &QAbstractButton::clicked, controller, [controller] { controller->setInspectorCollapsed(true); });
    header->addWidget(collapse);
    m_layout->addLayout(header);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(2);
    for (DevInspectorTab tab : allDevInspectorTabs()) {
        auto* button = new DevButton(tabLook(false), this);
        button->setText(devInspectorTabRawValue(tab));
        connect(button, &QAbstractButton::clicked, controller, [controller, tab] { controller->setInspectorTab(tab); });
        strip->addWidget(button);
        m_tabButtons << button;
    }
    strip->addStretch(1);
    m_layout->addLayout(strip);
    connect(controller, &DevWorkspaceController::viewChanged, this, &DevInspectorPlaceholder::refresh);
    refresh();
}

void DevInspectorPlaceholder::refresh()
{
    const QList<DevInspectorTab>& tabs = allDevInspectorTabs();
    const DevInspectorTab chosen = m_controller->state().inspectorTab;
    for (qsizetype i = 0; i < tabs.size(); ++i)
        m_tabButtons.at(i)->setLook(tabLook(tabs.at(i) == chosen));
    const QString name = devInspectorTabRawValue(chosen);
    if (m_body && m_body->objectName() == name)
        return;
    delete m_body;
    m_body = new DevPlaceholderPanel(name, this);
    m_body->setObjectName(name);
    m_layout->addWidget(m_body, 1);
}

void DevInspectorPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panel().resolve(QorvTheme::appearanceOf(this)));
}
