#include "settings/AdvancedCards.h"

#include "engines/EngineManager.h"
#include "settings/BridgeRow.h"
#include "settings/CardPart.h"
#include "settings/CardWidgets.h"
#include "settings/LocalAccessProbe.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsController.h"
#include "settings/SettingsRow.h"
#include "settings/StatusDot.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/FocusOutline.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/ThemeTint.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <utility>

namespace {

QLabel* mutedValue(const QString& text, QWidget* parent)
{
    return CardWidgets::label(text, AppFont::ui(12), QorvTheme::muted(), parent);
}

QLabel* localDbPill(QWidget* parent)
{
    QLabel* pill = CardWidgets::label(QStringLiteral("LocalDB"), AppFont::ui(11.5, QFont::DemiBold),
                                      QorvTheme::primary(), parent);
    pill->setFixedHeight(26);
    ThemeTint::setStyleSheet(pill, [](Appearance appearance) {
        const QColor primary = QorvTheme::primary().resolve(appearance);
        // The colour is in the sheet too: re-polishing a styled label puts back the palette it had before.
        return QStringLiteral("QLabel { color: %3; background: %1; border: 1px solid %2; border-radius: 13px; "
                              "padding: 0 9px; }")
            .arg(withOpacity(primary, 0.12).name(QColor::HexArgb), withOpacity(primary, 0.24).name(QColor::HexArgb),
                 primary.name());
    });
    return pill;
}

// The server's line beside its Start button: running or not, and where.
struct ServerLine
{
    bool running = false;
    QString text;

    bool operator==(const ServerLine&) const = default;
};

QWidget* serverLine(const ServerLine& shown, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* status = new QHBoxLayout(line);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(7);
    status->addWidget(new StatusDot(shown.running ? CardWidgets::systemGreen() : QorvTheme::muted(), 7, line));
    status->addWidget(CardWidgets::label(shown.text, AppFont::ui(11), QorvTheme::muted(), line));
    return line;
}
} // namespace

SettingsCard* AdvancedCards::localAccess(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(2, 6, &column);
    QList<std::pair<LocalAccessProbe::App, BridgeRow*>> rows;
    for (const LocalAccessProbe::App app : LocalAccessProbe::apps()) {
        // One divider above every row but the first; Messages sits below its own.
        if (app != LocalAccessProbe::App::Mail)
            column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));
        auto* row = new BridgeRow(LocalAccessProbe::name(app), LocalAccessProbe::sub(app), false, QString(),
                                  LocalAccessProbe::buttonTitle(app, false), content);
        row->setObjectName(LocalAccessProbe::name(app));
        // Every row's button checks again, also where Linux has no bridge: the check answers with the reason, and
        // the keyboard reaches every button.
        QObject::connect(row->button(), &QPushButton::clicked, controller,
                         [controller, app] { controller->probeLocalApp(app); });
        column->addWidget(row);
        rows.append({ app, row });
    }
    column->addSpacing(4);
    QLabel* footnote = CardWidgets::label(
        QStringLiteral("Sends/drafts always stay manual — Pavonet never sends on its own (hard wall #1)."),
        AppFont::ui(10), QorvTheme::muted(), content);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::localAccess(), content, parent);
    card->setRefresh([controller, rows] {
        for (const auto& [app, row] : rows) {
            const std::optional<LocalAccessProbe::Outcome> outcome = controller->localAccess(app);
            const bool connected = outcome && outcome->ok;
            row->setState(LocalAccessProbe::sub(app), connected, outcome ? outcome->detail : QString(),
                          LocalAccessProbe::buttonTitle(app, connected));
        }
    });
    card->refresh();
    return card;
}

SettingsCard* AdvancedCards::mcp(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(12, 8, &column);

    QLabel* intro = CardWidgets::label(
        QStringLiteral("Give Claude Code, Codex, or any agent secure access to your inbox + CRM — 100% on this "
                       "computer, loopback-only. Paste this in your terminal:"),
        AppFont::ui(11.5), QorvTheme::muted(), content);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* commandRow = new QHBoxLayout;
    commandRow->setSpacing(8);
    auto* command = new QLineEdit(content);
    command->setObjectName(QStringLiteral("mcpCommand"));
    command->setAccessibleName(QStringLiteral("MCP command"));
    command->setReadOnly(true);
    // Its look is set by a style sheet, which draws no ring.
    FocusOutline::attach(command, 7);
    QFont mono = AppFont::ui(11.5);
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    command->setFont(mono);
    ThemeTint::setStyleSheet(command, [](Appearance appearance) {
        return QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 7px; padding: 7px 10px; }")
            .arg(QorvTheme::panelSecondary().resolve(appearance).name());
    });
    commandRow->addWidget(command, 1);
    QPushButton* copy = CardWidgets::filledButton(QStringLiteral("Copy"), content);
    copy->setObjectName(QStringLiteral("mcpCopy"));
    QObject::connect(copy, &QPushButton::clicked, controller, [controller] {
        // The command is read at the click, so a port changed since the card was drawn is the one copied.
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(controller->mcpCommand());
        controller->noteMcpCommandCopied();
    });
    commandRow->addWidget(copy);
    column->addLayout(commandRow);

    column->addWidget(CardWidgets::label(
        QStringLiteral("Tools: inbox_conversations · inbox_thread · crm_contacts · crm_companies · crm_deals"),
        AppFont::ui(10.5), QorvTheme::muted(), content));

    auto* status = new QHBoxLayout;
    status->setSpacing(7);
    auto* server = new CardPart<ServerLine>(serverLine, content);
    status->addWidget(server);
    status->addStretch(1);
    QPushButton* start = CardWidgets::plainButton(QStringLiteral("Start"), QorvTheme::primary(), content);
    start->setObjectName(QStringLiteral("mcpStart"));
    QObject::connect(start, &QPushButton::clicked, controller, &SettingsController::startOrRestartMcp);
    status->addWidget(start);
    column->addLayout(status);
    auto* error = new CardPart<QString>(
        [](const QString& text, QWidget* host) -> QWidget* {
            if (text.isEmpty())
                return nullptr;
            QLabel* why = CardWidgets::clippedLabel(text, AppFont::ui(10.5), CardWidgets::systemRed(), 4, host);
            why->setObjectName(QStringLiteral("mcpError"));
            return why;
        },
        content);
    column->addWidget(error);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::mcp(false), content, parent);

    auto copied = std::make_shared<std::optional<bool>>();
    card->setRefresh([controller, card, command, copy, server, start, error, copied] {
        const EngineManager& engine = controller->engine();
        const bool running = engine.mcpRunning();
        if (const QString line = controller->mcpCommand(); command->text() != line) {
            command->setText(line);
            command->setCursorPosition(0);
        }
        if (*copied != controller->mcpCopied()) {
            *copied = controller->mcpCopied();
            copy->setText(**copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
            copy->setIcon(
                Icon::icon(**copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), Qt::white, 12));
        }
        server->draw(
            { running, running ? QStringLiteral("Listening on ") + engine.mcpURL() : QStringLiteral("Not running") });
        start->setText(running ? QStringLiteral("Restart") : QStringLiteral("Start"));
        // A server that would not start, or ended on its own, says why where Start was pressed.
        error->draw(running ? QString() : engine.mcpError());
        CardWidgets::setHead(card, SettingsCardHead::mcp(running));
    });
    card->refresh();
    return card;
}

SettingsCard* AdvancedCards::general(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(8, 6, &column);
    auto* notify = new QCheckBox(content);
    notify->setObjectName(QStringLiteral("notifyOnNewMessage"));
    notify->setAccessibleName(QStringLiteral("Notify on new messages"));
    notify->setChecked(controller->notifyOnNewMessage());
    QObject::connect(notify, &QCheckBox::toggled, controller, &SettingsController::setNotifyOnNewMessage);

    const QList<QWidget*> rows {
        new SettingsRow(QStringLiteral("Appearance"), QString(),
                        mutedValue(QStringLiteral("Follows the system"), content), content),
        new SettingsRow(QStringLiteral("CRM data source"),
                        QStringLiteral("Contacts, companies, deals, and tasks appear after local sync or MCP writes."),
                        localDbPill(content), content),
        new SettingsRow(QStringLiteral("Notifications on new messages"),
                        QStringLiteral("Native desktop alerts for new inbound messages across every channel."), notify,
                        content),
        new SettingsRow(QStringLiteral("Storage"), QString(),
                        mutedValue(QStringLiteral("Local-only · on this computer"), content), content),
        new SettingsRow(QStringLiteral("Version"), QString(),
                        mutedValue(QStringLiteral("Pavonet " PAVONET_VERSION), content), content),
    };
    for (QWidget* row : rows) {
        if (row != rows.constFirst())
            column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.5, content));
        column->addWidget(row);
    }
    SettingsCard* card = CardWidgets::card(SettingsCardHead::general(), content, parent);
    card->setRefresh([controller, notify] {
        if (const bool on = controller->notifyOnNewMessage(); notify->isChecked() != on) {
            const QSignalBlocker quiet(notify);
            notify->setChecked(on);
        }
    });
    return card;
}
