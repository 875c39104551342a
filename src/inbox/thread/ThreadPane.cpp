#include "inbox/thread/ThreadPane.h"

#include "base/Scheduler.h"
#include "inbox/InboxServices.h"
#include "inbox/thread/ComposerBar.h"
#include "inbox/thread/DesktopFileOpener.h"
#include "inbox/thread/MessageList.h"
#include "inbox/thread/MessageListController.h"
#include "inbox/thread/ThreadAssistantController.h"
#include "inbox/thread/ThreadDraftPanel.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/ThreadSummaryPanel.h"
#include "speech/SpeechReader.h"
#include "ui/AppFont.h"
#include "ui/ContactAvatar.h"
#include "ui/FocusOutline.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"
#include "ui/ThemeTint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
struct AssistantPill
{
    const char* title;
    const char* symbol;
};
// The assistant row's pills, in order.
constexpr AssistantPill assistantPillTable[] = {
    { "Summarize", "text.alignleft" },
    { "Draft", "wand.and.stars" },
    { "Rewrite", "sparkles" },
    { "Translate", "globe" },
};
constexpr int pillHeight = 22;
constexpr qreal pillFontSize = 11;
constexpr qreal disabledPillOpacity = 0.55;

QToolButton* plainIconButton(const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(24, 24);
    button->setIconSize(QSize(14, 14));
    button->setToolTip(tooltip);
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

ThreadPane* ThreadPane::forInbox(ThreadPaneController* controller, const InboxServices& services, QWidget* parent)
{
    // The opener keeps no state: one serves every pane.
    static DesktopFileOpener opener;
    return new ThreadPane(controller, &opener, Scheduler::system(), services, parent);
}

ThreadPane::ThreadPane(ThreadPaneController* controller, FileOpener* opener, Scheduler& scheduler,
                       const InboxServices& services, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_assistant(new ThreadAssistantController(*controller, services.ai, services.drafts, services.translation, this))
{
    setMinimumWidth(minimumWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(services.avatars));
    column->addWidget(divider());
    column->addWidget(buildAssistantRow());
    column->addWidget(divider());
    m_summaryPanel = new ThreadSummaryPanel(m_assistant, this);
    column->addWidget(m_summaryPanel);
    m_list = buildMessageList(opener, scheduler, services.images);
    column->addWidget(m_list, 1);
    m_draftPanel = new ThreadDraftPanel(m_assistant, this);
    column->addWidget(m_draftPanel);
    column->addWidget(divider());
    m_composer = new ComposerBar(m_controller, this);
    column->addWidget(m_composer);
    buildRewriteMenu();

    connect(m_controller, &ThreadPaneController::contactChanged, this, &ThreadPane::refreshHeader);
    connect(m_assistant, &ThreadAssistantController::summaryStateChanged, this, &ThreadPane::refreshAssistantControls);
    connect(m_assistant, &ThreadAssistantController::draftStateChanged, this, &ThreadPane::refreshAssistantControls);
    connect(m_assistant, &ThreadAssistantController::availabilityChanged, this, &ThreadPane::refreshAssistantControls);
    connect(m_assistant, &ThreadAssistantController::composerFocusRequested, m_controller,
            &ThreadPaneController::focusComposerRequested);
    refreshAssistantControls();
    connect(m_controller, &ThreadPaneController::speechChanged, this, &ThreadPane::applySpeech);
    // The thread's reading id names the contact: another contact's reading shows no stop control here.
    connect(m_controller, &ThreadPaneController::contactChanged, this, &ThreadPane::refreshIcons);
    applySpeech();
    refreshHeader();
}

void ThreadPane::buildRewriteMenu()
{
    QToolButton* button = m_composer->rewriteButton();
    auto* menu = new QMenu(button);
    ThreadAssistantController* assistant = m_assistant;
    const auto add = [assistant](QMenu* into, const QString& title, JexDraftRewriteAction action,
                                 const std::optional<QString>& target) {
        QAction* item = into->addAction(title);
        connect(item, &QAction::triggered, assistant,
                [assistant, action, target] { assistant->rewriteComposer(action, target); });
    };
    add(menu, QStringLiteral("Shorten"), JexDraftRewriteAction::Shorten, std::nullopt);
    add(menu, QStringLiteral("Make warmer"), JexDraftRewriteAction::Warmer, std::nullopt);
    add(menu, QStringLiteral("Fix grammar"), JexDraftRewriteAction::Grammar, std::nullopt);
    menu->addSeparator();
    QMenu* translate = menu->addMenu(QStringLiteral("Translate"));
    for (const QString& language : { QStringLiteral("English"), QStringLiteral("Bangla"), QStringLiteral("German"),
                                     QStringLiteral("Indonesian") })
        add(translate, QStringLiteral("To ") + language, JexDraftRewriteAction::Translate, language);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // Given again at a switch of appearance: any style sheet fixes the button's palette at the appearance it was first
    // shown in.
    ThemeTint::setStyleSheet(
        button, [](Appearance) { return QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"); });
}

void ThreadPane::refreshAssistantControls()
{
    const bool enabled[] = { m_assistant->canSummarize(), m_assistant->canDraft(), m_assistant->canRewrite(),
                             m_assistant->canRewrite() };
    // Runs at every keystroke: a pill's icon is drawn again only when the pill turns on or off.
    for (qsizetype i = 0; i < m_pills.size(); ++i) {
        if (m_pills.at(i)->isEnabled() == enabled[i])
            continue;
        m_pills.at(i)->setEnabled(enabled[i]);
        refreshPillIcon(i);
    }
    m_composer->rewriteButton()->setEnabled(m_assistant->canRewrite());
}

void ThreadPane::refreshPillIcon(qsizetype index)
{
    const QColor muted = QorvTheme::muted().resolve(QorvTheme::appearanceOf(this));
    QColor faded = muted;
    faded.setAlphaF(float(disabledPillOpacity));
    QToolButton* pill = m_pills.at(index);
    QIcon icon;
    const QPixmap pixmap = Icon::pixmap(QString::fromLatin1(assistantPillTable[index].symbol), 11,
                                        pill->isEnabled() ? muted : faded, devicePixelRatioF());
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    pill->setIcon(icon);
    QPalette palette = pill->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, muted);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, muted);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
    pill->setPalette(palette);
}

QWidget* ThreadPane::buildHeader(AvatarCache* avatars)
{
    auto* header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(10);

    m_avatar = new ContactAvatar(QString(), avatarSize, QString(), QString(), header);
    m_avatar->setAvatarCache(avatars);
    row->addWidget(m_avatar);

    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    m_name = new QLabel(header);
    m_name->setFont(AppFont::ui(13.5, QFont::DemiBold));
    m_name->setTextFormat(Qt::PlainText);
    m_channel = new QLabel(header);
    m_channel->setFont(AppFont::ui(11));
    m_channel->setTextFormat(Qt::PlainText);
    m_channel->setForegroundRole(QPalette::PlaceholderText);
    names->addStretch(1);
    names->addWidget(m_name);
    names->addWidget(m_channel);
    names->addStretch(1);
    row->addLayout(names, 1);

    m_call = plainIconButton(QStringLiteral("Call on WhatsApp (opens the WhatsApp app)"), header);
    connect(m_call, &QToolButton::clicked, m_controller, &ThreadPaneController::call);
    row->addWidget(m_call);
    m_toggle = plainIconButton(QStringLiteral("Toggle contact panel"), header);
    connect(m_toggle, &QToolButton::clicked, m_controller, &ThreadPaneController::toggleCRM);
    row->addWidget(m_toggle);
    return header;
}

QWidget* ThreadPane::buildAssistantRow()
{
    auto* bar = new QWidget(this);
    bar->setFixedHeight(assistantRowHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 10, 0);
    row->setSpacing(6);

    for (const AssistantPill& entry : assistantPillTable) {
        const QString title = QString::fromLatin1(entry.title);
        auto* content = new QWidget;
        auto* inner = new QHBoxLayout(content);
        inner->setContentsMargins(8, 0, 8, 0);
        auto* button = new QToolButton(content);
        button->setObjectName(title);
        button->setText(title);
        button->setToolTip(title);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFont(AppFont::ui(pillFontSize, QFont::Medium));
        button->setIconSize(QSize(11, 11));
        button->setFocusPolicy(Qt::TabFocus);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
        // The style sheet takes the style's ring away with its border.
        FocusOutline::attach(button, 5);
        inner->addWidget(button);
        GlassFrame* pill = jexGlassPill(content);
        pill->setFixedHeight(pillHeight);
        row->addWidget(pill);
        m_pills << button;
    }
    connect(m_pills[0], &QToolButton::clicked, m_assistant, &ThreadAssistantController::summarizeThread);
    connect(m_pills[1], &QToolButton::clicked, m_assistant, &ThreadAssistantController::draftReply);
    connect(m_pills[2], &QToolButton::clicked, m_assistant,
            [this] { m_assistant->rewriteComposer(JexDraftRewriteAction::Grammar, std::nullopt); });
    connect(m_pills[3], &QToolButton::clicked, m_assistant,
            [this] { m_assistant->rewriteComposer(JexDraftRewriteAction::Translate, QStringLiteral("English")); });
    row->addStretch(1);

    m_markRead = plainIconButton(QStringLiteral("Mark this conversation read"), bar);
    m_markRead->setIconSize(QSize(12, 12));
    connect(m_markRead, &QToolButton::clicked, m_controller, &ThreadPaneController::markRead);
    row->addWidget(m_markRead);

    m_readAloud = plainIconButton(QStringLiteral("Read thread aloud"), bar);
    m_readAloud->setObjectName(QStringLiteral("threadReadAloud"));
    m_readAloud->setIconSize(QSize(12, 12));
    connect(m_readAloud, &QToolButton::clicked, m_controller, &ThreadPaneController::readThreadAloud);
    row->addWidget(m_readAloud);
    return bar;
}

MessageList* ThreadPane::buildMessageList(FileOpener* opener, Scheduler& scheduler, MediaImageCache* images)
{
    auto* list = new MessageList(&m_controller->engine(), opener, scheduler, this);
    list->setImageCache(images);
    MessageListController* rows = list->controller();
    ThreadPaneController* pane = m_controller;

    // The pane's inputs flow into the list...
    connect(pane, &ThreadPaneController::contactChanged, rows, [pane, rows] { rows->setContact(pane->contact()); });
    connect(pane, &ThreadPaneController::itemsChanged, rows, [pane, rows] { rows->setItems(pane->items()); });
    connect(pane, &ThreadPaneController::hasOlderMessagesChanged, rows, &MessageListController::setHasOlder);
    connect(pane, &ThreadPaneController::forwardTargetsChanged, rows,
            [pane, rows] { rows->setForwardTargets(pane->forwardTargets()); });
    connect(pane, &ThreadPaneController::jumpMsgIdChanged, rows, &MessageListController::setJumpMsgId);
    // ...and the list's requests, and the jump it cleared, go back to the pane's controller.
    connect(rows, &MessageListController::jumpMsgIdChanged, pane, &ThreadPaneController::setJumpMsgId);
    connect(rows, &MessageListController::loadMoreRequested, pane, &ThreadPaneController::loadMore);
    connect(rows, &MessageListController::copyTextRequested, pane, &ThreadPaneController::copyText);
    connect(rows, &MessageListController::deleteMessageRequested, pane, &ThreadPaneController::deleteMessage);
    connect(rows, &MessageListController::forwardMessageRequested, pane, &ThreadPaneController::forwardMessage);
    connect(rows, &MessageListController::reactRequested, pane, &ThreadPaneController::reactToMessage);
    connect(rows, &MessageListController::fullBodyRequested, pane, &ThreadPaneController::readFullBody);
    connect(pane, &ThreadPaneController::fullBodyRead, rows, &MessageListController::fullBodyRead);

    if (pane->hasContact())
        rows->setContact(pane->contact());
    rows->setForwardTargets(pane->forwardTargets());
    rows->setHasOlder(pane->hasOlderMessages());
    rows->setItems(pane->items());
    rows->setJumpMsgId(pane->jumpMsgId());
    return list;
}

void ThreadPane::applySpeech()
{
    disconnect(m_readerConnection);
    m_list->setSpeech(&m_controller->transcriptions(), m_controller->reader());
    if (SpeechReader* reader = m_controller->reader())
        m_readerConnection = connect(reader, &SpeechReader::speakingIdChanged, this, &ThreadPane::refreshIcons);
    refreshIcons();
}

QWidget* ThreadPane::divider()
{
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Mid);
    return line;
}

void ThreadPane::refreshHeader()
{
    const ContactRow& contact = m_controller->contact();
    const QString channel = m_controller->firstChannel();
    m_avatar->setContact(contact.name, contact.avatarPath, channel);
    m_name->setText(contact.name);
    m_channel->setText(channel.isEmpty() ? QString() : PlatformStyle::fullName(channel));
    m_call->setVisible(m_controller->hasCallButton());
}

void ThreadPane::refreshIcons()
{
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QColor muted = QorvTheme::muted().resolve(appearance);
    QColor faded = muted;
    faded.setAlphaF(float(disabledPillOpacity));

    m_call->setIcon(Icon::icon(QStringLiteral("phone.fill"), muted, 14));
    m_toggle->setIcon(Icon::icon(QStringLiteral("sidebar.trailing"), muted, 14));
    m_markRead->setIcon(Icon::icon(QStringLiteral("checkmark.circle"), muted, 12));
    SpeechReader* reader = m_controller->reader();
    const bool reading = reader && reader->isSpeaking(m_controller->threadReadingId());
    m_readAloud->setEnabled(reader != nullptr);
    m_readAloud->setIcon(Icon::icon(reading ? QStringLiteral("stop.fill") : QStringLiteral("speaker.wave.2.fill"),
                                    reader ? muted : faded, 12));
    m_readAloud->setToolTip(reading ? QStringLiteral("Stop reading") : QStringLiteral("Read thread aloud"));

    for (qsizetype i = 0; i < m_pills.size(); ++i)
        refreshPillIcon(i);
}

void ThreadPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
}

void ThreadPane::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window is not the inbox putting the pane away.
    if (!event->spontaneous()) {
        m_controller->paneHidden();
        m_assistant->paneHidden();
    }
}

void ThreadPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QorvTheme::panel().resolve(QorvTheme::appearanceOf(this)));
}
