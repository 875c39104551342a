#include "dev/tabs/DevHealthPanel.h"

#include "dev/inspector/DevInspectorKit.h"
#include "dev/kit/DevCardKit.h"
#include "dev/tabs/DevHealth.h"
#include "dev/tabs/DevProcessCounts.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "engines/AccountStore.h"
#include "engines/EngineManager.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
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

// The tab's parts, each drawn again only when what it shows changed.
struct DevHealthPanel::Parts
{
    std::unique_ptr<RecordBlock<DevHealthRows>> tiles;
    std::unique_ptr<RecordBlock<QString>> safetyNote;
    QWidget* noAccounts = nullptr;
    std::unique_ptr<RecordRows<DevAccountHealth>> accounts;
    std::unique_ptr<RecordBlock<DevHealthRows>> aiBackend;
    std::unique_ptr<RecordBlock<DevHealthRows>> repository;
    std::unique_ptr<RecordBlock<DevHealthRows>> serverAgents;
    std::unique_ptr<RecordBlock<DevHealthRows>> safety;
};

DevHealthPanel::~DevHealthPanel() = default;

void DevHealthPanel::build()
{
    m_parts = std::make_unique<Parts>();
    Parts& parts = *m_parts;
    m_column->setSpacing(10);
    const auto place = [this] {
        auto* layout = new QVBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        m_column->addLayout(layout);
        return layout;
    };
    parts.tiles
        = std::make_unique<RecordBlock<DevHealthRows>>(place(), this, [](const DevHealthRows& tiles, QWidget* parent) {
              auto* grid = new QWidget(parent);
              auto* layout = new QGridLayout(grid);
              layout->setContentsMargins(0, 0, 0, 0);
              layout->setSpacing(8);
              int index = 0;
              for (const auto& [title, value] : tiles) {
                  QWidget* tile = DevCardKit::browserSignal(title, value, grid);
                  tile->setObjectName(title);
                  layout->addWidget(tile, index / 3, index % 3);
                  ++index;
              }
              for (int c = 0; c < 3; ++c)
                  layout->setColumnStretch(c, 1);
              return grid;
          });
    parts.safetyNote = std::make_unique<RecordBlock<QString>>(
        place(), this, [](const QString& note, QWidget* parent) { return DevInspectorKit::warningText(note, parent); });

    QWidget* accounts = DevInspectorKit::rows(this);
    auto* accountRows = qobject_cast<QBoxLayout*>(accounts->layout());
    parts.noAccounts = DevCardKit::emptyText(QStringLiteral("No connected accounts."), accounts);
    accountRows->addWidget(parts.noAccounts);
    parts.accounts = std::make_unique<RecordRows<DevAccountHealth>>(
        accountRows, 1, accounts, [](const DevAccountHealth& account) { return account.name; },
        [](const DevAccountHealth& account, QWidget* parent) { return accountRow(account, parent); });
    m_column->addWidget(DevInspectorKit::section(QStringLiteral("Accounts"), accounts, this));

    const auto section = [&](const QString& title) {
        return std::make_unique<RecordBlock<DevHealthRows>>(
            place(), this,
            [title](const DevHealthRows& rows, QWidget* parent) { return keyValueSection(title, rows, parent); });
    };
    parts.aiBackend = section(QStringLiteral("AI Backend"));
    parts.repository = section(QStringLiteral("Repository"));
    parts.serverAgents = section(QStringLiteral("Server Agents"));
    parts.safety = section(QStringLiteral("Safety"));
}

void DevHealthPanel::refresh()
{
    if (!m_parts)
        build();
    Parts& parts = *m_parts;
    const DevHealth health(*m_controller);
    parts.tiles->show(health.signalTiles(*m_counts, QProcessEnvironment::systemEnvironment()));
    parts.safetyNote->show(m_controller->context().safetyNote);
    const QList<DevAccountHealth> rows = health.accounts();
    parts.noAccounts->setVisible(rows.isEmpty());
    parts.accounts->sync(rows);
    parts.aiBackend->show(health.aiBackendRows(LocalAIAvailability::snapshot(false)));
    parts.repository->show(health.repositoryRows());
    parts.serverAgents->show(DevHealth::serverAgentRows());
    parts.safety->show(DevHealth::safetyRows());
}

QString DevHealthPanel::tileValue(const QString& title) const
{
    QWidget* tiles = m_parts ? m_parts->tiles->drawn() : nullptr;
    QWidget* tile = tiles ? tiles->findChild<QWidget*>(title) : nullptr;
    return tile ? tile->findChildren<ClampedText*>().last()->text() : QString();
}

QList<QWidget*> DevHealthPanel::partWidgets() const
{
    QList<QWidget*> widgets;
    if (!m_parts)
        return widgets;
    const Parts& parts = *m_parts;
    for (const auto* block : { parts.tiles.get(), parts.aiBackend.get(), parts.repository.get(),
                               parts.serverAgents.get(), parts.safety.get() })
        widgets << block->drawn();
    widgets << parts.safetyNote->drawn();
    for (const auto* row : parts.accounts->rows())
        widgets << row->drawn();
    return widgets;
}
