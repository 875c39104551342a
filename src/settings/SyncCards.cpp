#include "settings/SyncCards.h"

#include "engines/EngineManager.h"
#include "settings/CardWidgets.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsController.h"
#include "settings/SettingsRow.h"
#include "settings/StatusDot.h"
#include "settings/SyncHealthText.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "web/SyncClient.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The dot of a sync run: green when it ended well, orange when it ended with a warning, the accent while it runs,
// faint when quiet, red when it failed.
StatusDot* healthDot(SyncHealthText::Tone tone, QWidget* parent)
{
    StatusDot* dot = nullptr;
    switch (tone) {
    case SyncHealthText::Tone::Ok:
        dot = new StatusDot(CardWidgets::successGreen(), 7, parent);
        break;
    case SyncHealthText::Tone::Running:
        dot = new StatusDot(QorvTheme::primary(), 7, parent);
        break;
    case SyncHealthText::Tone::Quiet:
        dot = new StatusDot(QorvTheme::muted(), 7, parent, 0.65);
        break;
    case SyncHealthText::Tone::Failed:
        dot = new StatusDot(CardWidgets::systemRed(), 7, parent);
        break;
    case SyncHealthText::Tone::Warning:
        dot = new StatusDot(CardWidgets::systemOrange(), 7, parent);
        break;
    }
    dot->setObjectName(QStringLiteral("healthDot"));
    dot->setProperty("tone", int(tone));
    return dot;
}

// The engine and inbox cursor lines: a symbol, a title over a one-line detail, 34 high.
QWidget* infoLine(const QString& symbol, const QString& title, const QString& detail, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(34);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new SymbolLabel(symbol, QorvTheme::muted(), 12, line);
    icon->setFixedWidth(18);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(CardWidgets::label(title, AppFont::ui(12, QFont::Medium), QorvTheme::foreground(), line));
    texts->addWidget(CardWidgets::label(detail, AppFont::ui(10.5), QorvTheme::muted(), line));
    row->addLayout(texts, 1);
    return line;
}

QWidget* healthLine(const SyncHealthRow& health, QWidget* parent)
{
    const QString route = SyncHealthText::routeSummary(health);
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("healthLine"));
    line->setFixedHeight(route.isEmpty() ? 32 : 44);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(healthDot(SyncHealthText::rowTone(health), line));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(CardWidgets::label(SyncHealthText::sourceLabel(health.source), AppFont::ui(12, QFont::Medium),
                                        QorvTheme::foreground(), line));
    texts->addWidget(CardWidgets::label(SyncHealthText::detail(health), AppFont::ui(10.5), QorvTheme::muted(), line));
    if (!route.isEmpty()) {
        QLabel* routeLabel = CardWidgets::label(route, AppFont::ui(10), QorvTheme::muted(), line);
        routeLabel->setObjectName(QStringLiteral("routeLine"));
        texts->addWidget(routeLabel);
    }
    row->addLayout(texts, 1);
    row->addWidget(CardWidgets::label(SyncHealthText::timeOfDay(health.lastFinishedAt), AppFont::ui(10.5),
                                      QorvTheme::muted(), line));
    return line;
}
} // namespace

SettingsCard* SyncCards::control(SettingsController* controller, QWidget* parent)
{
    const bool signedIn = controller->signedIn();
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 8, &column);

    QPushButton* push = CardWidgets::filledButton(QStringLiteral("Sync to web"), content);
    push->setEnabled(signedIn && controller->syncClient());
    QObject::connect(push, &QPushButton::clicked, controller, &SettingsController::syncToWeb);
    column->addWidget(new SettingsRow(QStringLiteral("Push local channels to web"),
                                      QStringLiteral("Uses the signed-in Qorv session and LocalDB channel rows."), push,
                                      content));
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, content));
    QPushButton* pull = CardWidgets::filledButton(QStringLiteral("Sync now"), content);
    QObject::connect(pull, &QPushButton::clicked, controller, &SettingsController::queueWebPull);
    column->addWidget(new SettingsRow(QStringLiteral("Pull web state to LocalDB"),
                                      QStringLiteral("Queues a web_pull sync_command for the local MCP worker."), pull,
                                      content));
    if (const std::optional<QString>& queued = controller->queuedPullSyncId()) {
        const QString notice
            = queued->startsWith(QLatin1String("sync:")) ? QStringLiteral("Web pull queued.") : *queued;
        QLabel* line = CardWidgets::label(notice, AppFont::ui(10.5), QorvTheme::muted(), content);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    const QString status = controller->syncClient() ? controller->syncClient()->statusLine() : QString();
    return CardWidgets::card(SettingsCardHead::syncControl(signedIn, status), content, parent);
}

SettingsCard* SyncCards::health(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(8, 8, &column);
    if (const std::optional<EngineInfoRow>& info = controller->engineInfo()) {
        column->addWidget(infoLine(QStringLiteral("cpu.fill"), SyncHealthText::engineTitle(*info),
                                   SyncHealthText::engineDetail(*info), content));
    } else {
        column->addWidget(CardWidgets::label(QStringLiteral("No engine_info yet — appears after the local MCP starts."),
                                             AppFont::ui(11.5), QorvTheme::muted(), content));
    }
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));
    column->addWidget(
        infoLine(QStringLiteral("tray.and.arrow.down.fill"),
                 SyncHealthText::inboxCursorTitle(controller->inboxCursor(), QDateTime::currentMSecsSinceEpoch()),
                 SyncHealthText::inboxCursorDetail(controller->inboxCursor()), content));
    const QList<SyncHealthRow>& rows = controller->syncHealthRows();
    if (rows.isEmpty()) {
        QLabel* empty = CardWidgets::label(SyncHealthText::emptyRowsText(controller->engine().mcpRunning()),
                                           AppFont::ui(11.5), QorvTheme::muted(), content);
        empty->setWordWrap(true);
        column->addWidget(empty);
    }
    for (const SyncHealthRow& row : rows) {
        column->addWidget(healthLine(row, content));
        if (row.source != rows.constLast().source)
            column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));
    }
    return CardWidgets::card(SettingsCardHead::syncHealth(rows.size()), content, parent);
}
