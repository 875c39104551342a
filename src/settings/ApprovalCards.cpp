#include "settings/ApprovalCards.h"

#include "base/OutsideText.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "settings/ApprovalsText.h"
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
#include "ui/SymbolLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
    for (const ApprovalControlChatRow& chat : ApprovalsText::filterControlChats(
             controller->approvalControlChats(), controller->approvalControlChatSearch())) {
        auto badge = badges.find(chat.channel);
        if (badge == badges.end())
            badge = badges.insert(chat.channel, QIcon(PlatformBadge::pixmap(chat.channel, chatBadgeSize, picker)));
        picker->addItem(*badge, chat.displayName, chat.id);
    }
    // A stored chat hidden by the search or not among the loaded ones leaves the picker without a choice.
    picker->setCurrentIndex(picker->findData(controller->selectedApprovalControlChatId()));
}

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
} // namespace

SettingsCard* ApprovalCards::approveFromChat(SettingsController* controller, QWidget* parent)
{
    const QList<ApprovalControlChatRow>& chats = controller->approvalControlChats();
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 8, &column);

    auto* picker = new QComboBox(content);
    picker->setObjectName(QStringLiteral("controlChatPicker"));
    picker->setPlaceholderText(QStringLiteral("Chat not listed"));
    picker->setEnabled(!chats.isEmpty());
    fillPicker(picker, controller);
    QObject::connect(picker, &QComboBox::activated, controller, [controller, picker](int index) {
        controller->chooseControlChat(picker->itemData(index).toString());
    });
    QObject::connect(controller, &SettingsController::controlChatSearchChanged, picker,
                     [controller, picker] { fillPicker(picker, controller); });

    if (chats.size() >= ApprovalsText::searchFieldThreshold) {
        auto* search = new QLineEdit(controller->approvalControlChatSearch(), content);
        search->setObjectName(QStringLiteral("controlChatSearch"));
        search->setPlaceholderText(QStringLiteral("Search conversations"));
        search->setFont(AppFont::ui(12));
        QObject::connect(search, &QLineEdit::textEdited, controller, &SettingsController::setApprovalControlChatSearch);
        column->addWidget(search);
    }
    column->addWidget(new SettingsRow(
        QStringLiteral("Control chat"),
        chats.isEmpty()
            ? QStringLiteral("No conversations yet — appears after inbox sync writes unified_conversation rows.")
            : QString(),
        picker, content));
    if (!controller->controlChatError().isEmpty())
        column->addWidget(CardWidgets::clippedLabel(controller->controlChatError(), AppFont::ui(10.5),
                                                    CardWidgets::systemRed(), 2, content));

    if (const std::optional<ApprovalControlChatRow> chat
        = ApprovalsText::selectedChat(chats, controller->selectedApprovalControlChatId())) {
        column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, content));
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new PlatformBadge(chat->channel, 16, content), 0, Qt::AlignTop);
        QLabel* text = CardWidgets::label(ApprovalsText::controlChatLine(*chat), AppFont::ui(11.5),
                                          QorvTheme::foreground(), content);
        text->setObjectName(QStringLiteral("controlChatLine"));
        text->setWordWrap(true);
        line->addWidget(text, 1);
        column->addLayout(line);
    }
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.45, content));
    QLabel* warning = CardWidgets::label(
        QStringLiteral("Anyone with access to this chat can approve. Choose a chat only you control."),
        AppFont::ui(10.5, QFont::Medium), CardWidgets::systemOrange(), content);
    warning->setWordWrap(true);
    column->addWidget(warning);
    return CardWidgets::card(SettingsCardHead::approveFromChat(controller->selectedApprovalControlChatId()), content,
                             parent);
}

SettingsCard* ApprovalCards::queue(SettingsController* controller, QWidget* parent)
{
    const QList<PendingDraft>& drafts = controller->dispatcher().pendingDrafts();
    const QList<WorkDecisionRecord> decisions
        = controller->approvals() ? controller->approvals()->decisions() : QList<WorkDecisionRecord>();
    const qsizetype count = drafts.size() + decisions.size();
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

    if (count == 0) {
        QLabel* empty = CardWidgets::label(QStringLiteral("No approvals yet — appears when an agent queues a send, "
                                                          "external action, money action, destructive action, or "
                                                          "work_decision proposal."),
                                           AppFont::ui(11.5), QorvTheme::muted(), content);
        empty->setWordWrap(true);
        column->addWidget(empty);
    }
    // The last row of the card, by id, has no divider below it: the last decision, else the last draft.
    for (const PendingDraft& draft : drafts) {
        column->addWidget(queueRow(QStringLiteral("paperplane.circle.fill"), ApprovalsText::draftTitle(draft),
                                   ApprovalsText::draftSubline(draft), draft.body, content));
        if (!decisions.isEmpty() || draft.id != drafts.constLast().id)
            column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));
    }
    for (const WorkDecisionRecord& decision : decisions) {
        column->addWidget(queueRow(QStringLiteral("exclamationmark.shield.fill"), decision.title,
                                   ApprovalsText::decisionSubline(decision), decision.proposal, content));
        if (decision.id != decisions.constLast().id)
            column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));
    }
    return CardWidgets::card(SettingsCardHead::approvalQueue(count), content, parent);
}
