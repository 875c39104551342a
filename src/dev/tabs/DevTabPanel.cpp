#include "dev/tabs/DevTabPanel.h"

#include "dev/kit/DevCardKit.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/RecordRows.h"

#include <QBoxLayout>

DevTabPanel::DevTabPanel(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_column(new QVBoxLayout(this))
    , m_tiles(new QVBoxLayout)
    , m_error(new MessageBar(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_column->addLayout(m_tiles);
    connect(m_error, &MessageBar::dismissRequested, this, [this] { m_error->setText(QString()); });
    m_tileGrid = std::make_unique<RecordBlock<QList<DevSignal>>>(
        m_tiles, this, [this](const QList<DevSignal>& tiles, QWidget* into) {
            auto* grid = new QWidget(into);
            grid->setLayout(DevCardKit::tileGrid(tiles, m_tileColumns, grid));
            grid->layout()->setContentsMargins(0, 0, 0, 0);
            return grid;
        });
}

DevTabPanel::~DevTabPanel() = default;

PillButton* DevTabPanel::addPill(QBoxLayout* row, const char* text, const char* symbol, bool primary)
{
    PillButton* pill = DevCardKit::pill(QString::fromLatin1(text), QString::fromLatin1(symbol), primary, 30, this);
    row->addWidget(pill);
    m_buttons << pill;
    return pill;
}

void DevTabPanel::showError(const QString& error)
{
    m_error->setText(error);
}

void DevTabPanel::showTiles(const QList<DevSignal>& tiles, int columns)
{
    m_tileColumns = columns;
    m_tileGrid->show(tiles);
}

void DevTabPanel::refreshOn(std::initializer_list<void (DevWorkspaceController::*)()> changes, int intervalMs)
{
    for (auto change : changes)
        connect(m_controller, change, this, [this] { refresh(); });
    m_recheck.setInterval(intervalMs);
    connect(&m_recheck, &QTimer::timeout, this, [this] { refresh(); });
    m_recheck.start();
    refresh();
}

void DevTabPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Back after a hidden spell: what changed meanwhile shows at once, and the rechecks go on.
    if (m_recheck.interval() > 0 && !m_recheck.isActive()) {
        refresh();
        m_recheck.start();
    }
}

void DevTabPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_recheck.stop();
}

QWidget* DevTabPanel::shownChild(const QString& name) const
{
    for (QWidget* child : findChildren<QWidget*>(name)) {
        bool cleared = false;
        for (const QWidget* w = child; w && w != this; w = w->parentWidget())
            cleared = cleared || (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
        if (!cleared)
            return child;
    }
    return nullptr;
}

PillButton* DevTabPanel::button(const QString& caption) const
{
    return DevCardKit::pillByText(m_buttons, caption);
}

QString DevTabPanel::errorText() const
{
    return m_error->text();
}
