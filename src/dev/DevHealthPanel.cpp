#include "dev/DevHealthPanel.h"

#include "dev/DevCardKit.h"
#include "dev/DevHealth.h"
#include "dev/DevInspectorKit.h"
#include "dev/DevProcessCounts.h"
#include "dev/DevWorkspaceController.h"
#include "engines/AccountStore.h"
#include "engines/EngineManager.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcessEnvironment>
#include <QVBoxLayout>

namespace DevHealthPanelParts {
// The account's state dot: the primary colour while connected, muted otherwise.
class Dot final : public QWidget
{
public:
    Dot(bool connected, QWidget* parent)
        : QWidget(parent)
        , m_connected(connected)
    {
        setFixedSize(7, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const ThemeColor color = m_connected ? QorvTheme::primary() : QorvTheme::muted();
        painter.setBrush(color.resolve(QorvTheme::appearanceOf(this)));
        painter.drawEllipse(QRectF(0, 5, 7, 7));
    }

private:
    bool m_connected;
};

QWidget* accountRow(const DevAccountHealth& account, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(8);
    layout->addWidget(new Dot(account.connected, row), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* name = new TextLabel(account.name, AppFont::ui(12.2, QFont::DemiBold), TextLabel::Tone::Foreground, row);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(name, 1);
    top->addWidget(new TextLabel(account.status, AppFont::mono(10.5), TextLabel::Tone::Muted, row));
    lines->addLayout(top);
    auto* detail = new TextLabel(account.detail, AppFont::ui(10.8), TextLabel::Tone::Muted, row);
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(detail);
    layout->addLayout(lines, 1);
    return row;
}

QWidget* keyValueSection(const QString& title, const DevHealthRows& rows, QWidget* parent)
{
    QWidget* content = DevInspectorKit::rows(parent);
    for (const auto& [label, value] : rows)
        content->layout()->addWidget(DevInspectorKit::keyValue(label, value, content));
    return DevInspectorKit::section(title, content, parent);
}
} // namespace DevHealthPanelParts

using namespace DevHealthPanelParts;

DevHealthPanel::DevHealthPanel(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_counts(new DevProcessCounts(controller->dependencies().processes, DevHealth::processNeedles(), this))
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &DevHealthPanel::refresh);
    connect(m_counts, &DevProcessCounts::changed, this, &DevHealthPanel::scheduleRefresh);
    for (auto signal : { &DevWorkspaceController::refreshed, &DevWorkspaceController::selectionChanged,
                         &DevWorkspaceController::sessionsChanged, &DevWorkspaceController::listsChanged })
        connect(controller, signal, this, &DevHealthPanel::scheduleRefresh);
    connect(controller, &DevWorkspaceController::refreshed, m_counts, &DevProcessCounts::refresh);
    if (EngineManager* engine = controller->dependencies().engine) {
        connect(engine, &EngineManager::runtimeChanged, this, &DevHealthPanel::scheduleRefresh);
        connect(engine, &EngineManager::mcpRunningChanged, this, &DevHealthPanel::scheduleRefresh);
    }
    if (AccountStore* accounts = controller->dependencies().accounts)
        connect(accounts, &AccountStore::accountsChanged, this, &DevHealthPanel::scheduleRefresh);
    refresh();
    m_counts->refresh();
}

void DevHealthPanel::scheduleRefresh()
{
    if (!m_coalesce.isActive())
        m_coalesce.start();
}

void DevHealthPanel::refresh()
{
    const DevHealth health(*m_controller);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* tiles = new QGridLayout;
    tiles->setSpacing(8);
    int index = 0;
    for (const auto& [title, value] : health.signalTiles(*m_counts, QProcessEnvironment::systemEnvironment())) {
        QWidget* tile = DevCardKit::browserSignal(title, value, body);
        tile->setObjectName(title);
        tiles->addWidget(tile, index / 3, index % 3);
        ++index;
    }
    for (int c = 0; c < 3; ++c)
        tiles->setColumnStretch(c, 1);
    column->addLayout(tiles);
    column->addWidget(DevInspectorKit::warningText(m_controller->context().safetyNote, body));

    QWidget* accounts = DevInspectorKit::rows(body);
    const QList<DevAccountHealth> rows = health.accounts();
    if (rows.isEmpty())
        accounts->layout()->addWidget(DevCardKit::emptyText(QStringLiteral("No connected accounts."), accounts));
    for (const DevAccountHealth& account : rows)
        accounts->layout()->addWidget(accountRow(account, accounts));
    column->addWidget(DevInspectorKit::section(QStringLiteral("Accounts"), accounts, body));

    column->addWidget(keyValueSection(QStringLiteral("AI Backend"),
                                      health.aiBackendRows(LocalAIAvailability::snapshot(false)), body));
    column->addWidget(keyValueSection(QStringLiteral("Repository"), health.repositoryRows(), body));
    column->addWidget(keyValueSection(QStringLiteral("Server Agents"), DevHealth::serverAgentRows(), body));
    column->addWidget(keyValueSection(QStringLiteral("Safety"), DevHealth::safetyRows(), body));

    if (m_body) {
        m_column->replaceWidget(m_body, body);
        delete m_body;
    } else {
        m_column->addWidget(body);
    }
    m_body = body;
}

QString DevHealthPanel::tileValue(const QString& title) const
{
    QWidget* tile = m_body ? m_body->findChild<QWidget*>(title) : nullptr;
    return tile ? tile->findChildren<ClampedText*>().last()->text() : QString();
}
