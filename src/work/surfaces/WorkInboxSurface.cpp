#include "work/surfaces/WorkInboxSurface.h"

#include "ui/AppFont.h"
#include "ui/ContactAvatar.h"
#include "ui/Divider.h"
#include "ui/EmptyState.h"
#include "ui/QorvTheme.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkChipButton.h"
#include "work/kit/WorkScroll.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

constexpr int bubbleWidth = 420;

QScrollArea* scrollOf(QWidget* content, const ThemeColor& background, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    auto* layout = new QVBoxLayout(workScrollContent(scroll, new WorkBox(WorkPaint { .fill = background })));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    layout->addStretch(1);
    return scroll;
}
} // namespace

// A message of the list: the speaker's avatar, name and the start of the body, and whose it is.
class WorkInboxRow final : public WorkBox
{
public:
    WorkInboxRow(const WorkChatSeed& message, const QColor& accent, QWidget* parent)
        : WorkBox({}, parent)
        , m_accent(accent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
        m_avatar = new ContactAvatar(message.speaker, 30, QString(), QString(), this);
        row->addWidget(m_avatar, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        m_speaker = new WorkText({}, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 1, this);
        m_body = new WorkText({}, AppFont::ui(11), QorvTheme::muted(), 2, this);
        texts->addWidget(m_speaker);
        texts->addWidget(m_body);
        row->addLayout(texts, 1);
        m_badge = new WorkBadge({}, accent, this);
        row->addWidget(m_badge, 0, Qt::AlignTop);
        column->addLayout(row);
        column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));
        setSeed(message);
    }

    const WorkChatSeed& seed() const { return m_message; }
    void setSeed(const WorkChatSeed& message)
    {
        m_message = message;
        m_avatar->setContact(message.speaker, QString(), QString());
        m_speaker->setText(message.speaker);
        m_body->setText(message.body);
        m_badge->setText(message.isOwner ? u"remy"_s : u"work"_s);
    }
    void setHighlighted(bool highlighted)
    {
        setWorkPaint(highlighted
                         ? WorkPaint { .fill = ThemeColor::fixed(m_accent.rgb() & 0xFFFFFF), .fillOpacity = 0.12 }
                         : WorkPaint {});
    }
    bool highlighted() const { return workPaint().fill.has_value(); }

private:
    WorkChatSeed m_message;
    QColor m_accent;
    ContactAvatar* m_avatar;
    WorkText* m_speaker;
    WorkText* m_body;
    WorkBadge* m_badge;
};

// A message of the thread: the owner's own at the right on the foreground colour, the others at the left on the
// panel with an outline.
class WorkBubble final : public QWidget
{
public:
    WorkBubble(const WorkChatSeed& message, QWidget* parent)
        : QWidget(parent)
        , m_box(new WorkBox({}, this))
        , m_text(new WorkText({}, AppFont::ui(12.5), QorvTheme::foreground(), 0, m_box))
        , m_row(new QHBoxLayout(this))
    {
        auto* inner = new QVBoxLayout(m_box);
        inner->setContentsMargins(10, 10, 10, 10);
        inner->addWidget(m_text);
        m_box->setMaximumWidth(bubbleWidth);
        m_box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_row->setContentsMargins(0, 0, 0, 0);
        setSeed(message);
    }

    const WorkChatSeed& seed() const { return m_message; }
    void setSeed(const WorkChatSeed& message)
    {
        m_message = message;
        m_text->setText(message.body);
        const bool outgoing = message.isOwner;
        // On the foreground fill the text takes the panel colour: white in the light appearance, and readable on the
        // light fill of the dark one, where white would vanish.
        m_text->setColor(outgoing ? QorvTheme::panel() : QorvTheme::foreground());
        m_box->setWorkPaint(
            outgoing ? WorkPaint { .fill = QorvTheme::foreground(), .radius = 12 }
                     : WorkPaint { .fill = QorvTheme::panel(), .stroke = QorvTheme::border(), .radius = 12 });
        while (m_row->count() > 0)
            delete m_row->takeAt(0);
        if (outgoing)
            m_row->addStretch(1);
        m_row->addWidget(m_box, 4);
        if (!outgoing)
            m_row->addStretch(1);
    }
    bool outgoing() const { return m_message.isOwner; }
    QString text() const { return m_text->text(); }

private:
    WorkChatSeed m_message;
    WorkBox* m_box;
    WorkText* m_text;
    QHBoxLayout* m_row;
};

WorkInboxSurface::WorkInboxSurface(const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_accent(accent)
    , m_listLayout(new QVBoxLayout)
    , m_threadLayout(new QVBoxLayout)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(0);

    auto* list = new QWidget;
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    list->setLayout(m_listLayout);
    m_listEmptyBox = new QWidget(list);
    auto* emptyLayout = new QVBoxLayout(m_listEmptyBox);
    emptyLayout->setContentsMargins(10, 10, 10, 10);
    m_listEmpty = new EmptyState(u"No inbox messages yet"_s,
                                 u"Inbox activity appears when work_message rows exist for this context."_s, accent,
                                 m_listEmptyBox);
    emptyLayout->addWidget(m_listEmpty);
    m_listLayout->addWidget(m_listEmptyBox);
    QScrollArea* listScroll = scrollOf(list, QorvTheme::panelSecondary(), this);
    listScroll->setFixedWidth(280);
    row->addWidget(listScroll);
    row->addWidget(new Divider(Qt::Vertical, QorvTheme::border(), 1.0, this));

    auto* pane = new QWidget(this);
    auto* paneColumn = new QVBoxLayout(pane);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    paneColumn->setSpacing(0);
    auto* header = new WorkBox(WorkPaint { .fill = QorvTheme::panel() }, pane);
    header->setFixedHeight(42);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    m_threadTitle = new WorkText(u"Thread"_s, AppFont::ui(13, QFont::DemiBold), QorvTheme::foreground(), 1, header);
    headerRow->addWidget(m_threadTitle, 1);
    m_count = new WorkBadge(u"0"_s, accent, header);
    headerRow->addWidget(m_count);
    paneColumn->addWidget(header);
    paneColumn->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, pane));

    auto* thread = new QWidget;
    m_threadLayout->setContentsMargins(14, 14, 14, 14);
    m_threadLayout->setSpacing(10);
    thread->setLayout(m_threadLayout);
    m_threadEmpty = new EmptyState(u"No thread selected"_s,
                                   u"Thread content appears from work_message rows. Queueing a draft creates a "
                                   u"local work_item and proposed decision."_s,
                                   accent, thread);
    m_threadLayout->addWidget(m_threadEmpty);
    paneColumn->addWidget(scrollOf(thread, QorvTheme::background(), pane), 1);
    paneColumn->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, pane));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(8, 8, 8, 8);
    footer->setSpacing(8);
    auto* hint = new WorkBox(WorkPaint { .fill = QorvTheme::panelSecondary(), .radius = 8 }, pane);
    hint->setMinimumHeight(36);
    auto* hintLayout = new QHBoxLayout(hint);
    hintLayout->setContentsMargins(11, 0, 11, 0);
    hintLayout->addWidget(
        new WorkText(u"Draft reply via approved channel..."_s, AppFont::ui(12.5), QorvTheme::muted(), 1, hint));
    footer->addWidget(hint, 1);
    m_queueDraft = new WorkChipButton(
        u"Queue Draft"_s,
        { AppFont::ui(12, QFont::DemiBold), Qt::white, accent, std::nullopt, std::nullopt, {}, 36, 12 }, pane);
    connect(m_queueDraft, &QAbstractButton::clicked, this, &WorkInboxSurface::queueDraftRequested);
    footer->addWidget(m_queueDraft);
    paneColumn->addLayout(footer);
    row->addWidget(pane, 1);

    m_rows = std::make_unique<KeyedRows<WorkChatSeed, WorkInboxRow>>(
        m_listLayout, 0,
        [this, list](const WorkChatSeed& message) { return new WorkInboxRow(message, m_accent, list); });
    m_bubbles = std::make_unique<KeyedRows<WorkChatSeed, WorkBubble>>(
        m_threadLayout, 0, [thread](const WorkChatSeed& message) { return new WorkBubble(message, thread); });
}

WorkInboxSurface::~WorkInboxSurface() = default;

void WorkInboxSurface::setMessages(const QList<WorkChatSeed>& messages, std::optional<int> total)
{
    m_rows->sync(messages);
    m_bubbles->sync(messages);
    m_listEmptyBox->setVisible(messages.isEmpty());
    m_threadEmpty->setVisible(messages.isEmpty());
    m_threadTitle->setText(messages.isEmpty() ? u"Thread"_s : messages.first().speaker);
    m_count->setText(QString::number(total.value_or(int(messages.size()))));
    const QString firstId = messages.isEmpty() ? QString() : messages.first().id;
    for (WorkInboxRow* row : m_rows->rows())
        row->setHighlighted(row->seed().id == firstId);
}

QString WorkInboxSurface::threadTitle() const
{
    return m_threadTitle->text();
}

QString WorkInboxSurface::countText() const
{
    return m_count->text();
}

const QList<WorkInboxRow*>& WorkInboxSurface::listRows() const
{
    return m_rows->rows();
}

const QList<WorkBubble*>& WorkInboxSurface::bubbles() const
{
    return m_bubbles->rows();
}

bool WorkInboxSurface::showsEmptyList() const
{
    return !m_listEmptyBox->isHidden();
}

bool WorkInboxSurface::showsEmptyThread() const
{
    return !m_threadEmpty->isHidden();
}
