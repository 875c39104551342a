#include "settings/WebCards.h"

#include "base/RelTime.h"
#include "settings/CardText.h"
#include "settings/CardWidgets.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsController.h"
#include "settings/SettingsRow.h"
#include "settings/StatusDot.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Lines of the workspaces card; a longer directory is reached through its picker.
constexpr qsizetype workspaceLinesShown = 40;
// Characters the picker of a long directory is wide enough for ("Organisation · Workspace").
constexpr int pickerContentsLength = 32;

// Icon, a column of a title over a muted second line, and room after it: one line of a card's list, 34 high.
QWidget* listLine(QWidget* leading, const QString& title, const QString& second, QWidget* trailing, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(34);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(CardWidgets::label(title, AppFont::ui(12.5, QFont::Medium), QorvTheme::foreground(), line));
    texts->addWidget(CardWidgets::label(second, AppFont::ui(10.5), QorvTheme::muted(), line));
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    return line;
}

} // namespace

SettingsCard* WebCards::account(SettingsController* controller, QWidget* parent)
{
    SessionStore* session = controller->session();
    const bool signedIn = controller->signedIn();
    const bool rejected = session && session->webRejected();

    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 10, &column);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(
        signedIn ? new SymbolLabel(QStringLiteral("checkmark.seal.fill"), CardWidgets::successGreen(), 12, content)
                 : new SymbolLabel(QStringLiteral("icloud.slash"), QorvTheme::muted(), 12, content));
    row->addWidget(CardWidgets::label(session ? session->displayLine() : QString(),
                                      AppFont::ui(12.5, signedIn ? QFont::Medium : QFont::Normal),
                                      QorvTheme::foreground(), content),
                   1);
    if (session && session->busy()) {
        row->addWidget(CardWidgets::spinner(content));
    } else if (signedIn) {
        QPushButton* signOut = CardWidgets::plainButton(QStringLiteral("Sign out"), CardWidgets::systemRed(), content);
        QObject::connect(signOut, &QPushButton::clicked, controller, &SettingsController::signOut);
        row->addWidget(signOut);
    } else {
        QPushButton* signIn = CardWidgets::filledButton(QStringLiteral("Sign in with Qorv"), content, 8);
        signIn->setEnabled(session != nullptr);
        QObject::connect(signIn, &QPushButton::clicked, controller, &SettingsController::signIn);
        row->addWidget(signIn);
    }
    column->addLayout(row);
    if (!signedIn) {
        auto* hint
            = CardWidgets::label(QStringLiteral("Opens ") + SettingsCardHead::webHost()
                                     + QStringLiteral(" in your browser to authorize this device, then returns here."),
                                 AppFont::ui(11), QorvTheme::muted(), content);
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    if (session && session->lastError())
        column->addWidget(
            CardWidgets::clippedLabel(*session->lastError(), AppFont::ui(11), CardWidgets::systemRed(), 2, content));
    return CardWidgets::card(SettingsCardHead::account(signedIn, rejected), content, parent);
}

SettingsCard* WebCards::workspaces(SettingsController* controller, QWidget* parent)
{
    WebSync* web = controller->webSync();
    const QList<WorkspaceRow> rows = web ? web->workspaces() : QList<WorkspaceRow>();
    const QString selected = web ? web->selectedWorkspaceId() : QString();

    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 8, &column);
    if (!rows.isEmpty()) {
        auto* picker = new QComboBox(content);
        picker->setObjectName(QStringLiteral("workspacePicker"));
        const bool longDirectory = rows.size() > workspaceLinesShown;
        if (longDirectory) {
            // Its width comes from a length of its own, set before anything sizes it: fitted to the longest name, it
            // laid out every name at each showing of the card, seconds with 100,000 workspaces.
            picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            picker->setMinimumContentsLength(pickerContentsLength);
        }
        // One model filled at once: adding the items one by one signals each of them.
        auto* choices = new QStandardItemModel(picker);
        QList<QStandardItem*> items;
        items.reserve(rows.size());
        for (const WorkspaceRow& row : rows) {
            auto* item = new QStandardItem(row.displayName());
            item->setData(row.workspaceId, Qt::UserRole);
            items.append(item);
        }
        choices->appendColumn(items);
        picker->setModel(choices);
        if (longDirectory) {
            // A long directory is searched by typing: the completer offers the names that contain the text.
            picker->setEditable(true);
            picker->setInsertPolicy(QComboBox::NoInsert);
            picker->completer()->setFilterMode(Qt::MatchContains);
            picker->completer()->setCompletionMode(QCompleter::PopupCompletion);
            picker->lineEdit()->setPlaceholderText(QStringLiteral("Search workspaces"));
        }
        // An active id that names no row (such as "local") leaves the picker without a choice.
        picker->setCurrentIndex(picker->findData(selected));
        QObject::connect(picker, &QComboBox::activated, controller, [controller, picker](int index) {
            controller->selectWorkspace(picker->itemData(index).toString());
        });
        column->addWidget(new SettingsRow(QStringLiteral("Active workspace"), QString(), picker, content));
        column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, content));
        // The lines are bounded; the picker above reaches every workspace.
        for (const WorkspaceRow& row : rows.first(std::min<qsizetype>(rows.size(), workspaceLinesShown))) {
            const bool active = row.workspaceId == selected;
            auto* mark = active
                ? new SymbolLabel(QStringLiteral("checkmark.circle.fill"), CardWidgets::successGreen(), 12, content)
                : new SymbolLabel(QStringLiteral("circle"), QorvTheme::muted(), 12, content);
            column->addWidget(listLine(mark, row.workspaceName, row.orgName, nullptr, content));
        }
        if (rows.size() > workspaceLinesShown)
            column->addWidget(CardWidgets::label(QStringLiteral("and %L1 more").arg(rows.size() - workspaceLinesShown),
                                                 AppFont::ui(10.5), QorvTheme::muted(), content));
    } else {
        auto* empty = CardWidgets::label(
            controller->signedIn()
                ? QStringLiteral("No workspaces yet — appears after web sync writes workspace rows to LocalDB.")
                : QStringLiteral("Sign in first — workspaces appear after web sync."),
            AppFont::ui(11.5), QorvTheme::muted(), content);
        empty->setWordWrap(true);
        column->addWidget(empty);
    }
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, content));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    if (web && web->syncing())
        bar->addWidget(CardWidgets::spinner(content));
    if (web && web->lastSyncedAt())
        bar->addWidget(CardWidgets::label(
            QStringLiteral("Last synced ")
                + QLocale().toString(web->lastSyncedAt()->toLocalTime().time(), shortTimeFormat(QLocale())),
            AppFont::ui(10.5), QorvTheme::muted(), content));
    bar->addStretch(1);
    // Never disabled: a second refresh while one runs is the directory's to handle.
    QPushButton* refresh = CardWidgets::filledButton(QStringLiteral("Refresh"), content);
    refresh->setEnabled(web != nullptr);
    QObject::connect(refresh, &QPushButton::clicked, controller, &SettingsController::refreshDirectory);
    bar->addWidget(refresh);
    column->addLayout(bar);
    if (web && web->lastError())
        column->addWidget(
            CardWidgets::clippedLabel(*web->lastError(), AppFont::ui(10.5), CardWidgets::systemRed(), 2, content));
    return CardWidgets::card(SettingsCardHead::workspaces(rows.size()), content, parent);
}

SettingsCard* WebCards::webAccounts(SettingsController* controller, QWidget* parent)
{
    WebSync* web = controller->webSync();
    QList<WebSync::WebIntegration> shown;
    if (web) {
        for (const WebSync::WebIntegration& integration : web->integrations()) {
            if (!integration.workspaceId || *integration.workspaceId == web->selectedWorkspaceId())
                shown << integration;
        }
    }

    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(8, 8, &column);
    if (shown.isEmpty()) {
        if (!web || (!web->syncing() && !web->lastError())) {
            auto* empty = CardWidgets::label(QStringLiteral("No web accounts found for this workspace — appears after "
                                                            "the web app has connected integrations."),
                                             AppFont::ui(11.5), QorvTheme::muted(), content);
            empty->setWordWrap(true);
            column->addWidget(empty);
        }
    }
    for (const WebSync::WebIntegration& integration : shown) {
        const bool connected = integration.status.toUpper() == QLatin1String("CONNECTED");
        auto* dot = new StatusDot(connected ? CardWidgets::successGreen() : QorvTheme::muted(), 7, content,
                                  connected ? 1.0 : 0.5);
        const QString name = integration.displayName.value_or(integration.username.value_or(integration.type));
        auto* status = CardWidgets::label(CardText::capitalised(integration.status), AppFont::ui(10.5),
                                          connected ? CardWidgets::successGreen() : QorvTheme::muted(), content);
        column->addWidget(listLine(dot, name, CardText::capitalised(integration.type), status, content));
    }
    return CardWidgets::card(SettingsCardHead::webAccounts(), content, parent);
}
