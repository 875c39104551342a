#include "settings/ApprovalCards.h"

#include "base/OutsideText.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "settings/ApprovalsText.h"
#include "settings/CardPart.h"
#include "settings/CardWidgets.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsController.h"
#include "settings/SettingsRow.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/Divider.h"
#include "ui/PlatformBadge.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
#include "ui/SymbolLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <utility>

namespace {
// The channel badge beside each chat of the picker.
constexpr int chatBadgeSize = 14;

// The picker's items for the current search: "None (off)", then the matching chats.
void fillPicker(QComboBox* picker, SettingsController* controller)
{
    const QSignalBlocker quiet(picker);
    picker->clear();
    picker->addItem(QStringLiteral("None (off)"), QString());
    picker->setIconSize(QSize(chatBadgeSize, chatBadgeSize));
    // Up to 500 chats of a few channels: each channel's badge is drawn once.
    QHash<QString, QIcon> badges;
    for (const ApprovalControlChatRow& chat : controller->offeredControlChats()) {
        auto badge = badges.find(chat.channel);
        if (badge == badges.end())
            badge = badges.insert(chat.channel, QIcon(PlatformBadge::pixmap(chat.channel, chatBadgeSize, picker)));
        picker->addItem(*badge, chat.displayName, chat.id);
    }
    // A stored chat the search hides leaves the picker without a choice.
    picker->setCurrentIndex(picker->findData(controller->selectedApprovalControlChatId()));
}

// One line of the queue as it is drawn, with whether it is the card's last.
struct QueueLine
{
    QString key;
    QString symbol;
    QString title;
    QString subline;
    QString body;
    bool last = false;

    bool operator==(const QueueLine&) const = default;
};

QWidget* queueRow(const QString& symbol, const QString& title, const QString& subline, const QString& body,
                  QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("approvalRow"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto* icon = new SymbolLabel(symbol, QorvTheme::primary(), 13, line);
    icon->setFixedWidth(18);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // One plain line that ends in an ellipsis, so a long chat or decision title stays inside the card and an
    // override in it reorders nothing.
    auto* titleLine
        = new ClampedText(OutsideText::line(title), AppFont::ui(12.5, QFont::Medium), QorvTheme::foreground(), 1, line);
    titleLine->setObjectName(QStringLiteral("approvalTitle"));
    texts->addWidget(titleLine);
    texts->addWidget(CardWidgets::label(subline, AppFont::ui(10.5), QorvTheme::muted(), line));
    texts->addWidget(CardWidgets::clippedLabel(body, AppFont::ui(10.5), QorvTheme::muted(), 2, line));
    row->addLayout(texts, 1);
    return line;
}

// The row, and under it a divider unless it is the last row of the card.
QWidget* queueLine(const QueueLine& shown, QWidget* parent)
{
    QWidget* row = queueRow(shown.symbol, shown.title, shown.subline, shown.body, parent);
    if (shown.last)
        return row;
    return CardWidgets::withDivider(row, parent);
}

// The last row of the card, by id, has no divider below it: the last decision, else the last draft.
QList<QueueLine> queueLines(const QList<PendingDraft>& drafts, const QList<WorkDecisionRecord>& decisions)
{
    QList<QueueLine> lines;
    lines.reserve(drafts.size() + decisions.size());
    for (const PendingDraft& draft : drafts) {
        lines.append({ QStringLiteral("draft:") + draft.id, QStringLiteral("paperplane.circle.fill"),
                       ApprovalsText::draftTitle(draft), ApprovalsText::draftSubline(draft), draft.body,
                       decisions.isEmpty() && draft.id == drafts.constLast().id });
    }
    for (const WorkDecisionRecord& decision : decisions) {
        lines.append({ QStringLiteral("decision:") + decision.id, QStringLiteral("exclamationmark.shield.fill"),
                       decision.title, ApprovalsText::decisionSubline(decision), decision.proposal,
                       decision.id == decisions.constLast().id });
    }
    return lines;
}

QWidget* selectedChatLine(const std::optional<ApprovalControlChatRow>& chat, QWidget* parent)
{
    if (!chat)
        return nullptr;
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, block));
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(new PlatformBadge(chat->channel, 16, block), 0, Qt::AlignTop);
    QLabel* text
        = CardWidgets::label(ApprovalsText::controlChatLine(*chat), AppFont::ui(11.5), QorvTheme::foreground(), block);
    text->setObjectName(QStringLiteral("controlChatLine"));
    text->setWordWrap(true);
    line->addWidget(text, 1);
    column->addLayout(line);
    return block;
}

QWidget* errorLine(const QString& error, QWidget* parent)
{
    if (error.isEmpty())
        return nullptr;
    return CardWidgets::clippedLabel(error, AppFont::ui(10.5), CardWidgets::systemRed(), 2, parent);
}
} // namespace

SettingsCard* ApprovalCards::approveFromChat(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 8, &column);

    auto* picker = new QComboBox(content);
    picker->setObjectName(QStringLiteral("controlChatPicker"));
    picker->setPlaceholderText(QStringLiteral("Chat not listed"));
    QObject::connect(picker, &QComboBox::activated, controller, [controller, picker](int index) {
        controller->chooseControlChat(picker->itemData(index).toString());
    });
    auto* row = new SettingsRow(QStringLiteral("Control chat"), QString(), picker, content);
    column->addWidget(row);
    auto* error = new CardPart<QString>(errorLine, content);
    column->addWidget(error);
    auto* chosen = new CardPart<std::optional<ApprovalControlChatRow>>(selectedChatLine, content);
    column->addWidget(chosen);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, content));
    QLabel* warning = CardWidgets::label(
        QStringLiteral("Anyone with access to this chat can approve. Choose a chat only you control."),
        AppFont::ui(10.5, QFont::Medium), CardWidgets::systemOrange(), content);
    warning->setWordWrap(true);
    column->addWidget(warning);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::approveFromChat(QString()), content, parent);

    // The search field comes with the first list long enough for it and then stays: what is typed in it, and the
    // focus, must outlast every refresh. The picker is filled again only when what it offers changed.
    struct Shown
    {
        QPointer<QLineEdit> search;
        std::optional<std::pair<QList<ApprovalControlChatRow>, QString>> offered;
    };
    auto shown = std::make_shared<Shown>();
    const auto followSearch = [controller, picker, shown] {
        if (shown->search && shown->search->text() != controller->approvalControlChatSearch())
            shown->search->setText(controller->approvalControlChatSearch());
        auto offered = std::make_pair(controller->offeredControlChats(), controller->selectedApprovalControlChatId());
        if (shown->offered == offered)
            return;
        shown->offered = std::move(offered);
        fillPicker(picker, controller);
    };
    QObject::connect(controller, &SettingsController::controlChatSearchChanged, picker, followSearch);

    card->setRefresh([controller, card, column, content, picker, row, error, chosen, shown, followSearch] {
        const QList<ApprovalControlChatRow>& chats = controller->approvalControlChats();
        const bool searchable = chats.size() >= ApprovalsText::searchFieldThreshold;
        if (searchable && !shown->search) {
            auto* search = new QLineEdit(controller->approvalControlChatSearch(), content);
            search->setObjectName(QStringLiteral("controlChatSearch"));
            search->setPlaceholderText(QStringLiteral("Search conversations"));
            search->setFont(AppFont::ui(12));
            QObject::connect(search, &QLineEdit::textEdited, controller,
                             &SettingsController::setApprovalControlChatSearch);
            column->insertWidget(0, search);
            shown->search = search;
            // It shows above the picker, which was made first: Tab reaches it before the picker. A section is built
            // apart from the window, where Qt takes the order round the section; it is set once the section is in.
            QTimer::singleShot(0, picker, [search = QPointer<QLineEdit>(search), picker] {
                if (search)
                    QWidget::setTabOrder(search, picker);
            });
        }
        if (shown->search && shown->search->isHidden() == searchable)
            shown->search->setVisible(searchable);
        picker->setEnabled(!chats.isEmpty());
        row->setDetail(chats.isEmpty() ? QStringLiteral(
                           "No conversations yet — appears after inbox sync writes unified_conversation rows.")
                                       : QString());
        followSearch();
        error->draw(controller->controlChatError());
        chosen->draw(controller->selectedApprovalControlChat());
        CardWidgets::setHead(card, SettingsCardHead::approveFromChat(controller->selectedApprovalControlChatId()));
    });
    card->refresh();
    return card;
}

SettingsCard* ApprovalCards::queue(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(8, 8, &column);

    auto* source = new QHBoxLayout;
    source->addWidget(CardWidgets::label(QStringLiteral("Source: outbound_draft + work_decision"), AppFont::ui(10.5),
                                         QorvTheme::muted(), content));
    source->addStretch(1);
    QPushButton* refresh = CardWidgets::plainButton(QStringLiteral("Refresh"), QorvTheme::muted(), content);
    QObject::connect(refresh, &QPushButton::clicked, controller, &SettingsController::refreshApprovals);
    source->addWidget(refresh);
    column->addLayout(source);

    auto* empty = new CardPart<bool>(
        [](bool none, QWidget* host) -> QWidget* {
            if (!none)
                return nullptr;
            QLabel* label = CardWidgets::label(QStringLiteral("No approvals yet — appears when an agent queues a send, "
                                                              "external action, money action, destructive action, "
                                                              "or work_decision proposal."),
                                               AppFont::ui(11.5), QorvTheme::muted(), host);
            label->setWordWrap(true);
            return label;
        },
        content);
    column->addWidget(empty);
    QVBoxLayout* lines = nullptr;
    QWidget* linesBox = CardWidgets::column(8, 0, &lines);
    column->addWidget(linesBox);
    auto rows = std::make_shared<RecordRows<QueueLine>>(
        lines, 0, linesBox, [](const QueueLine& line) { return line.key; }, queueLine);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::approvalQueue(0), content, parent);

    card->setRefresh([controller, card, empty, linesBox, rows] {
        const QList<PendingDraft>& drafts = controller->dispatcher().pendingDrafts();
        const QList<WorkDecisionRecord> decisions
            = controller->approvals() ? controller->approvals()->decisions() : QList<WorkDecisionRecord>();
        const qsizetype count = drafts.size() + decisions.size();
        empty->draw(count == 0);
        rows->sync(queueLines(drafts, decisions));
        if (linesBox->isHidden() == (count > 0))
            linesBox->setVisible(count > 0);
        CardWidgets::setHead(card, SettingsCardHead::approvalQueue(count));
    });
    card->refresh();
    return card;
}
