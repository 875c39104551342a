#include "settings/SyncCards.h"

#include "engines/EngineManager.h"
#include "settings/CardPart.h"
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
#include "ui/RecordRows.h"
#include "ui/SymbolLabel.h"
#include "web/SyncClient.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <utility>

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

// A health row as drawn, with whether it is the last one (the others have a divider below).
struct HealthLine
{
    SyncHealthRow row;
    bool last = false;

    bool operator==(const HealthLine&) const = default;
};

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

QWidget* healthBlock(const HealthLine& shown, QWidget* parent)
{
    QWidget* line = healthLine(shown.row, parent);
    if (shown.last)
        return line;
    return CardWidgets::withDivider(line, parent);
}

QWidget* mutedLine(const std::optional<QString>& text, QWidget* parent)
{
    if (!text)
        return nullptr;
    QLabel* line = CardWidgets::label(*text, AppFont::ui(10.5), QorvTheme::muted(), parent);
    line->setWordWrap(true);
    return line;
}
} // namespace

SettingsCard* SyncCards::control(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 8, &column);

    QPushButton* push = CardWidgets::filledButton(QStringLiteral("Sync to web"), content);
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
    auto* notice = new CardPart<std::optional<QString>>(mutedLine, content);
    column->addWidget(notice);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::syncControl(false, QString()), content, parent);

    card->setRefresh([controller, card, push, notice] {
        const bool signedIn = controller->signedIn();
        push->setEnabled(signedIn && controller->syncClient());
        std::optional<QString> queued = controller->queuedPullSyncId();
        if (queued && queued->startsWith(QLatin1String("sync:")))
            queued = QStringLiteral("Web pull queued.");
        notice->draw(queued);
        const QString status = controller->syncClient() ? controller->syncClient()->statusLine() : QString();
        CardWidgets::setHead(card, SettingsCardHead::syncControl(signedIn, status));
    });
    card->refresh();
    return card;
}

SettingsCard* SyncCards::health(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(8, 8, &column);
    auto* engine = new CardPart<std::optional<EngineInfoRow>>(
        [](const std::optional<EngineInfoRow>& info, QWidget* host) -> QWidget* {
            if (info)
                return infoLine(QStringLiteral("cpu.fill"), SyncHealthText::engineTitle(*info),
                                SyncHealthText::engineDetail(*info), host);
            return CardWidgets::label(QStringLiteral("No engine_info yet — appears after the local MCP starts."),
                                      AppFont::ui(11.5), QorvTheme::muted(), host);
        },
        content);
    column->addWidget(engine);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));
    // The title says how long ago the cursor moved: it is drawn again when that text changes.
    auto* cursor = new CardPart<std::pair<QString, QString>>(
        [](const std::pair<QString, QString>& texts, QWidget* host) {
            return infoLine(QStringLiteral("tray.and.arrow.down.fill"), texts.first, texts.second, host);
        },
        content);
    column->addWidget(cursor);
    auto* empty = new CardPart<std::optional<QString>>(CardWidgets::mutedNote, content);
    column->addWidget(empty);
    QVBoxLayout* lines = nullptr;
    QWidget* linesBox = CardWidgets::column(8, 0, &lines);
    column->addWidget(linesBox);
    auto rows = std::make_shared<RecordRows<HealthLine>>(
        lines, 0, linesBox, [](const HealthLine& line) { return line.row.source; }, healthBlock);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::syncHealth(0), content, parent);

    card->setRefresh([controller, card, engine, cursor, empty, linesBox, rows] {
        engine->draw(controller->engineInfo());
        cursor->draw({ SyncHealthText::inboxCursorTitle(controller->inboxCursor(), QDateTime::currentMSecsSinceEpoch()),
                       SyncHealthText::inboxCursorDetail(controller->inboxCursor()) });
        const QList<SyncHealthRow>& health = controller->syncHealthRows();
        empty->draw(health.isEmpty() ? std::optional(SyncHealthText::emptyRowsText(controller->engine().mcpRunning()))
                                     : std::nullopt);
        QList<HealthLine> shown;
        shown.reserve(health.size());
        for (const SyncHealthRow& row : health)
            shown.append({ row, row.source == health.constLast().source });
        rows->sync(shown);
        if (linesBox->isHidden() == !health.isEmpty())
            linesBox->setVisible(!health.isEmpty());
        CardWidgets::setHead(card, SettingsCardHead::syncHealth(health.size()));
    });
    card->refresh();
    return card;
}
