#include "settings/WebCards.h"

#include "base/RelTime.h"
#include "settings/CardPart.h"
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
#include "ui/RecordRows.h"
#include "ui/SymbolLabel.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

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

// The account row: the session's state, its line and the button it offers.
struct AccountLine
{
    bool hasSession = false;
    bool signedIn = false;
    bool busy = false;
    QString line;

    bool operator==(const AccountLine&) const = default;
};

// A workspace line of the card: its names and whether it is the active one.
struct WorkspaceLine
{
    QString id;
    QString name;
    QString org;
    bool active = false;

    bool operator==(const WorkspaceLine&) const = default;
};

// The directory's state under the lines: whether it is being read and when it was last.
struct DirectoryLine
{
    bool syncing = false;
    QString lastSynced;

    bool operator==(const DirectoryLine&) const = default;
};

QWidget* redLine(const std::optional<QString>& error, int lines, qreal size, QWidget* parent)
{
    if (!error)
        return nullptr;
    return CardWidgets::clippedLabel(*error, AppFont::ui(size), CardWidgets::systemRed(), lines, parent);
}

QWidget* accountLine(SettingsController* controller, const AccountLine& shown, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(shown.signedIn
                       ? new SymbolLabel(QStringLiteral("checkmark.seal.fill"), CardWidgets::successGreen(), 12, line)
                       : new SymbolLabel(QStringLiteral("icloud.slash"), QorvTheme::muted(), 12, line));
    row->addWidget(CardWidgets::label(shown.line, AppFont::ui(12.5, shown.signedIn ? QFont::Medium : QFont::Normal),
                                      QorvTheme::foreground(), line),
                   1);
    if (shown.busy) {
        row->addWidget(CardWidgets::spinner(line));
    } else if (shown.signedIn) {
        QPushButton* signOut = CardWidgets::plainButton(QStringLiteral("Sign out"), CardWidgets::systemRed(), line);
        QObject::connect(signOut, &QPushButton::clicked, controller, &SettingsController::signOut);
        row->addWidget(signOut);
    } else {
        QPushButton* signIn = CardWidgets::filledButton(QStringLiteral("Sign in with Qorv"), line, 8);
        signIn->setEnabled(shown.hasSession);
        QObject::connect(signIn, &QPushButton::clicked, controller, &SettingsController::signIn);
        row->addWidget(signIn);
    }
    return line;
}

QWidget* workspaceLine(const WorkspaceLine& shown, QWidget* parent)
{
    auto* mark = shown.active
        ? new SymbolLabel(QStringLiteral("checkmark.circle.fill"), CardWidgets::successGreen(), 12, parent)
        : new SymbolLabel(QStringLiteral("circle"), QorvTheme::muted(), 12, parent);
    return listLine(mark, shown.name, shown.org, nullptr, parent);
}

QWidget* integrationLine(const WebSync::WebIntegration& integration, QWidget* parent)
{
    const bool connected = integration.status.toUpper() == QLatin1String("CONNECTED");
    auto* dot
        = new StatusDot(connected ? CardWidgets::successGreen() : QorvTheme::muted(), 7, parent, connected ? 1.0 : 0.5);
    const QString name = integration.displayName.value_or(integration.username.value_or(integration.type));
    auto* status = CardWidgets::label(CardText::capitalised(integration.status), AppFont::ui(10.5),
                                      connected ? CardWidgets::successGreen() : QorvTheme::muted(), parent);
    return listLine(dot, name, CardText::capitalised(integration.type), status, parent);
}

// Fills the picker with the whole directory at once: adding the items one by one signals each of them.
void fillWorkspacePicker(QComboBox* picker, const QList<WorkspaceRow>& rows)
{
    const bool longDirectory = rows.size() > workspaceLinesShown;
    if (longDirectory && picker->sizeAdjustPolicy() != QComboBox::AdjustToMinimumContentsLengthWithIcon) {
        // Its width comes from a length of its own: fitted to the longest name, it laid out every name at each
        // showing of the card, seconds with 100,000 workspaces.
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(pickerContentsLength);
    }
    auto* choices = new QStandardItemModel(picker);
    QList<QStandardItem*> items;
    items.reserve(rows.size());
    for (const WorkspaceRow& row : rows) {
        auto* item = new QStandardItem(row.displayName());
        item->setData(row.workspaceId, Qt::UserRole);
        items.append(item);
    }
    choices->appendColumn(items);
    const QPointer<QAbstractItemModel> old = picker->model();
    picker->setModel(choices);
    if (old && old->parent() == picker)
        delete old;
    if (longDirectory != picker->isEditable()) {
        // A long directory is searched by typing: the completer offers the names that contain the text.
        picker->setEditable(longDirectory);
        if (longDirectory) {
            picker->setInsertPolicy(QComboBox::NoInsert);
            picker->lineEdit()->setPlaceholderText(QStringLiteral("Search workspaces"));
        }
    }
    if (longDirectory) {
        picker->completer()->setFilterMode(Qt::MatchContains);
        picker->completer()->setCompletionMode(QCompleter::PopupCompletion);
    }
}
} // namespace

SettingsCard* WebCards::account(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 10, &column);
    auto* line = new CardPart<AccountLine>(
        [controller](const AccountLine& shown, QWidget* host) { return accountLine(controller, shown, host); },
        content);
    column->addWidget(line);
    auto* hint = new CardPart<bool>(
        [](bool signedIn, QWidget* host) -> QWidget* {
            if (signedIn)
                return nullptr;
            QLabel* label = CardWidgets::label(
                QStringLiteral("Opens ") + SettingsCardHead::webHost()
                    + QStringLiteral(" in your browser to authorize this device, then returns here."),
                AppFont::ui(11), QorvTheme::muted(), host);
            label->setWordWrap(true);
            return label;
        },
        content);
    column->addWidget(hint);
    auto* error = new CardPart<std::optional<QString>>(
        [](const std::optional<QString>& text, QWidget* host) { return redLine(text, 2, 11, host); }, content);
    column->addWidget(error);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::account(false, false), content, parent);

    card->setRefresh([controller, card, line, hint, error] {
        SessionStore* session = controller->session();
        const bool signedIn = controller->signedIn();
        line->draw(
            { session != nullptr, signedIn, session && session->busy(), session ? session->displayLine() : QString() });
        hint->draw(signedIn);
        error->draw(session ? session->lastError() : std::nullopt);
        CardWidgets::setHead(card, SettingsCardHead::account(signedIn, session && session->webRejected()));
    });
    card->refresh();
    return card;
}

SettingsCard* WebCards::workspaces(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 8, &column);

    // The picker, the lines and the count of the rest show while the directory has workspaces.
    QVBoxLayout* listed = nullptr;
    QWidget* directory = CardWidgets::column(10, 0, &listed);
    auto* picker = new QComboBox(directory);
    picker->setObjectName(QStringLiteral("workspacePicker"));
    QObject::connect(picker, &QComboBox::activated, controller, [controller, picker](int index) {
        controller->selectWorkspace(picker->itemData(index).toString());
    });
    listed->addWidget(new SettingsRow(QStringLiteral("Active workspace"), QString(), picker, directory));
    listed->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, directory));
    QVBoxLayout* lines = nullptr;
    QWidget* linesBox = CardWidgets::column(10, 0, &lines);
    listed->addWidget(linesBox);
    auto rows = std::make_shared<RecordRows<WorkspaceLine>>(
        lines, 0, linesBox, [](const WorkspaceLine& line) { return line.id; }, workspaceLine);
    auto* more = new CardPart<qsizetype>(
        [](qsizetype hidden, QWidget* host) -> QWidget* {
            if (hidden <= 0)
                return nullptr;
            return CardWidgets::label(QStringLiteral("and %L1 more").arg(hidden), AppFont::ui(10.5), QorvTheme::muted(),
                                      host);
        },
        directory);
    listed->addWidget(more);
    column->addWidget(directory);
    auto* empty = new CardPart<std::optional<QString>>(CardWidgets::mutedNote, content);
    column->addWidget(empty);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, content));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    auto* state = new CardPart<DirectoryLine>(
        [](const DirectoryLine& shown, QWidget* host) -> QWidget* {
            if (!shown.syncing && shown.lastSynced.isEmpty())
                return nullptr;
            auto* line = new QWidget(host);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            if (shown.syncing)
                row->addWidget(CardWidgets::spinner(line));
            if (!shown.lastSynced.isEmpty())
                row->addWidget(CardWidgets::label(shown.lastSynced, AppFont::ui(10.5), QorvTheme::muted(), line));
            return line;
        },
        content);
    bar->addWidget(state);
    bar->addStretch(1);
    // Never disabled while there is a directory: a second refresh while one runs is the directory's to handle.
    QPushButton* refresh = CardWidgets::filledButton(QStringLiteral("Refresh"), content);
    QObject::connect(refresh, &QPushButton::clicked, controller, &SettingsController::refreshDirectory);
    bar->addWidget(refresh);
    column->addLayout(bar);
    auto* error = new CardPart<std::optional<QString>>(
        [](const std::optional<QString>& text, QWidget* host) { return redLine(text, 2, 10.5, host); }, content);
    column->addWidget(error);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::workspaces(0), content, parent);

    // What the picker was last filled with and set to: it is filled again only when the directory changed, and set
    // only when the active workspace did, so a search typed into it outlasts every other refresh.
    struct Offered
    {
        std::optional<QList<WorkspaceRow>> rows;
        std::optional<QString> selected;
    };
    auto offered = std::make_shared<Offered>();
    card->setRefresh([controller, card, directory, picker, rows, more, empty, state, refresh, error, offered] {
        WebSync* web = controller->webSync();
        const QList<WorkspaceRow> all = web ? web->workspaces() : QList<WorkspaceRow>();
        const QString selected = web ? web->selectedWorkspaceId() : QString();
        if (!all.isEmpty() && offered->rows != all) {
            fillWorkspacePicker(picker, all);
            offered->rows = all;
            offered->selected.reset();
        }
        if (!all.isEmpty() && offered->selected != selected) {
            // An active id that names no row (such as "local") leaves the picker without a choice.
            picker->setCurrentIndex(picker->findData(selected));
            offered->selected = selected;
        }
        // The lines are bounded; the picker above reaches every workspace.
        QList<WorkspaceLine> shown;
        const qsizetype listedCount = std::min<qsizetype>(all.size(), workspaceLinesShown);
        shown.reserve(listedCount);
        for (const WorkspaceRow& row : all.first(listedCount))
            shown.append({ row.workspaceId, row.workspaceName, row.orgName, row.workspaceId == selected });
        rows->sync(shown);
        more->draw(all.size() - listedCount);
        if (directory->isHidden() == !all.isEmpty())
            directory->setVisible(!all.isEmpty());
        empty->draw(all.isEmpty() ? std::optional(
                        controller->signedIn() ? QStringLiteral("No workspaces yet — appears after web sync writes "
                                                                "workspace rows to LocalDB.")
                                               : QStringLiteral("Sign in first — workspaces appear after web sync."))
                                  : std::nullopt);
        DirectoryLine line;
        if (web) {
            line.syncing = web->syncing();
            if (web->lastSyncedAt())
                line.lastSynced = QStringLiteral("Last synced ")
                    + QLocale().toString(web->lastSyncedAt()->toLocalTime().time(), shortTimeFormat(QLocale()));
        }
        state->draw(line);
        refresh->setEnabled(web != nullptr);
        error->draw(web ? web->lastError() : std::nullopt);
        CardWidgets::setHead(card, SettingsCardHead::workspaces(all.size()));
    });
    card->refresh();
    return card;
}

SettingsCard* WebCards::webAccounts(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(8, 8, &column);
    auto* empty = new CardPart<std::optional<QString>>(CardWidgets::mutedNote, content);
    column->addWidget(empty);
    QVBoxLayout* lines = nullptr;
    QWidget* linesBox = CardWidgets::column(8, 0, &lines);
    column->addWidget(linesBox);
    auto rows = std::make_shared<RecordRows<WebSync::WebIntegration>>(
        lines, 0, linesBox, [](const WebSync::WebIntegration& integration) { return integration.id; }, integrationLine);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::webAccounts(), content, parent);

    card->setRefresh([controller, empty, linesBox, rows] {
        WebSync* web = controller->webSync();
        QList<WebSync::WebIntegration> shown;
        if (web) {
            for (const WebSync::WebIntegration& integration : web->integrations()) {
                if (!integration.workspaceId || *integration.workspaceId == web->selectedWorkspaceId())
                    shown << integration;
            }
        }
        const bool quiet = !web || (!web->syncing() && !web->lastError());
        empty->draw(shown.isEmpty() && quiet ? std::optional(
                        QStringLiteral("No web accounts found for this workspace — appears after the web "
                                       "app has connected integrations."))
                                             : std::nullopt);
        rows->sync(shown);
        if (linesBox->isHidden() == !shown.isEmpty())
            linesBox->setVisible(!shown.isEmpty());
    });
    card->refresh();
    return card;
}
