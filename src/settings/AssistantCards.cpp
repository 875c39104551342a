#include "settings/AssistantCards.h"

#include "AI/CLIChatService.h"
#include "AI/JexAI.h"
#include "settings/CardWidgets.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsDivider.h"
#include "settings/SettingsRow.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsCard* AssistantCards::route(const JexAI& ai, QWidget* parent)
{
    const std::optional<QString> active = ai.availableName();
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 8, &column);

    auto* routeControl = new QWidget(content);
    auto* routeLines = new QVBoxLayout(routeControl);
    routeLines->setContentsMargins(0, 0, 0, 0);
    routeLines->setSpacing(2);
    QLabel* activeLabel
        = CardWidgets::label(active.value_or(QStringLiteral("Unavailable")), AppFont::ui(12, QFont::DemiBold),
                             active ? CardWidgets::successGreen() : CardWidgets::systemRed(), routeControl);
    activeLabel->setObjectName(QStringLiteral("activeRoute"));
    activeLabel->setAlignment(Qt::AlignRight);
    routeLines->addWidget(activeLabel);
    QLabel* order = CardWidgets::label(QStringLiteral("On-device model → Codex CLI"), AppFont::ui(10.5),
                                       QorvTheme::muted(), routeControl);
    order->setAlignment(Qt::AlignRight);
    routeLines->addWidget(order);
    column->addWidget(new SettingsRow(QStringLiteral("Generation route"), QString(), routeControl, content));
    column->addWidget(new SettingsDivider(0.45, content));

    const bool ready = ai.onDeviceReady();
    QLabel* onDevice = CardWidgets::label(
        ready ? QStringLiteral("Ready") : ai.unavailableReason().value_or(QStringLiteral("Unavailable")),
        AppFont::ui(11.5), ready ? CardWidgets::successGreen() : QorvTheme::muted(), content);
    onDevice->setObjectName(QStringLiteral("onDeviceState"));
    onDevice->setWordWrap(true);
    onDevice->setAlignment(Qt::AlignRight);
    column->addWidget(new SettingsRow(QStringLiteral("On-device model"), QString(), onDevice, content));
    column->addWidget(new SettingsDivider(0.45, content));

    const std::optional<QString> codex = CLIChatService::codexPath();
    QLabel* cli = CardWidgets::label(codex.value_or(QStringLiteral("Not installed")), AppFont::ui(11.5),
                                     codex ? CardWidgets::successGreen() : QorvTheme::muted(), content);
    cli->setObjectName(QStringLiteral("codexPath"));
    if (codex) {
        QFont mono = cli->font();
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        cli->setFont(mono);
        cli->setWordWrap(true);
        cli->setMaximumHeight(QFontMetrics(mono).lineSpacing() * 2 + 2);
        cli->setToolTip(*codex);
    }
    cli->setAlignment(Qt::AlignRight);
    column->addWidget(new SettingsRow(QStringLiteral("Codex CLI fallback"), QString(), cli, content));

    QLabel* footnote = CardWidgets::label(QStringLiteral("Text generation needs no downloads — the on-device model "
                                                         "runs on-device, with Codex CLI as fallback."),
                                          AppFont::ui(10.5), QorvTheme::muted(), content);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    return CardWidgets::card(SettingsCardHead::assistant(active.value_or(QString())), content, parent);
}
