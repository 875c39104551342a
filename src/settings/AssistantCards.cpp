#include "settings/AssistantCards.h"

#include "AI/CLIChatService.h"
#include "AI/JexAI.h"
#include "settings/CardPart.h"
#include "settings/CardWidgets.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsRow.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/QorvTheme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include <optional>

namespace {
// What the route card says of the back-ends.
struct Route
{
    std::optional<QString> active;
    bool ready = false;
    std::optional<QString> unavailable;
    std::optional<QString> codex;

    bool operator==(const Route&) const = default;
};

QWidget* routeContent(const Route& route, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 8, &column);
    content->setParent(parent);

    auto* routeControl = new QWidget(content);
    auto* routeLines = new QVBoxLayout(routeControl);
    routeLines->setContentsMargins(0, 0, 0, 0);
    routeLines->setSpacing(2);
    QLabel* activeLabel
        = CardWidgets::label(route.active.value_or(QStringLiteral("Unavailable")), AppFont::ui(12, QFont::DemiBold),
                             route.active ? CardWidgets::successGreen() : CardWidgets::systemRed(), routeControl);
    activeLabel->setObjectName(QStringLiteral("activeRoute"));
    activeLabel->setAlignment(Qt::AlignRight);
    routeLines->addWidget(activeLabel);
    QLabel* order = CardWidgets::label(QStringLiteral("On-device model → Codex CLI"), AppFont::ui(10.5),
                                       QorvTheme::muted(), routeControl);
    order->setAlignment(Qt::AlignRight);
    routeLines->addWidget(order);
    column->addWidget(new SettingsRow(QStringLiteral("Generation route"), QString(), routeControl, content));
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, content));

    QLabel* onDevice = CardWidgets::label(
        route.ready ? QStringLiteral("Ready") : route.unavailable.value_or(QStringLiteral("Unavailable")),
        AppFont::ui(11.5), route.ready ? CardWidgets::successGreen() : QorvTheme::muted(), content);
    onDevice->setObjectName(QStringLiteral("onDeviceState"));
    onDevice->setWordWrap(true);
    onDevice->setAlignment(Qt::AlignRight);
    column->addWidget(new SettingsRow(QStringLiteral("On-device model"), QString(), onDevice, content));
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, content));

    QLabel* cli = CardWidgets::label(route.codex.value_or(QStringLiteral("Not installed")), AppFont::ui(11.5),
                                     route.codex ? CardWidgets::successGreen() : QorvTheme::muted(), content);
    cli->setObjectName(QStringLiteral("codexPath"));
    if (route.codex) {
        QFont mono = cli->font();
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        cli->setFont(mono);
        // A path has no spaces to wrap at: its lines are cut here, so a long one loses its middle, not its end.
        cli->setText(AssistantCards::twoLinePath(*route.codex, QFontMetrics(mono), SettingsRow::controlMaxWidth));
        cli->setToolTip(*route.codex);
    }
    cli->setAlignment(Qt::AlignRight);
    column->addWidget(new SettingsRow(QStringLiteral("Codex CLI fallback"), QString(), cli, content));

    // Where there is no on-device model the note says so, rather than promise one the row above calls unavailable.
    QLabel* footnote = CardWidgets::label(
        route.ready
            ? QStringLiteral("Text generation needs no downloads — the on-device model runs on-device, with Codex CLI "
                             "as fallback.")
            : QStringLiteral("This computer has no on-device model: Codex CLI answers once it is installed."),
        AppFont::ui(10.5), QorvTheme::muted(), content);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    return content;
}
} // namespace

SettingsCard* AssistantCards::route(const JexAI& ai, QWidget* parent)
{
    auto* content = new CardPart<Route>(routeContent);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::assistant(QString()), content, parent);
    card->setRefresh([&ai, card, content] {
        const Route route { ai.availableName(), ai.onDeviceReady(), ai.unavailableReason(),
                            CLIChatService::codexPath() };
        content->draw(route);
        CardWidgets::setHead(card, SettingsCardHead::assistant(route.active.value_or(QString())));
    });
    card->refresh();
    return card;
}

QString AssistantCards::twoLinePath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // The longest start that fits the first line, at least one character so a narrow width still progresses.
    qsizetype first = 1;
    while (first < path.size() && metrics.horizontalAdvance(path.left(first + 1)) <= width)
        ++first;
    if (first < path.size() && path.at(first - 1).isHighSurrogate())
        --first;
    const QString rest = path.mid(first);
    return path.left(first) + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideMiddle, width);
}
