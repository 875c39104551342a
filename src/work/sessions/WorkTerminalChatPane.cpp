#include "work/sessions/WorkTerminalChatPane.h"

#include "ui/AppFont.h"
#include "ui/FocusOutline.h"
#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/SymbolLabel.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <limits>

namespace {
using namespace Qt::StringLiterals;

constexpr ThemeColor paneBackground = ThemeColor::fixed(0x191B19);
constexpr ThemeColor primaryText = ThemeColor::fixed(0xE8E1D7);
constexpr ThemeColor speakerText = ThemeColor::fixed(0xA5D5A9);
constexpr ThemeColor secondaryText = ThemeColor::fixed(0x918B82);
constexpr ThemeColor errorText = ThemeColor::fixed(0xF0B8A8);
constexpr ThemeColor white = ThemeColor::fixed(0xFFFFFF);

WorkPaint whiteBox(qreal fill, qreal stroke, qreal radius)
{
    return { .fill = white, .fillOpacity = fill, .stroke = white, .strokeOpacity = stroke, .radius = radius };
}

// The pane's dividers: white at 12 %.
QWidget* whiteRule(QWidget* parent)
{
    auto* rule = new WorkBox(WorkPaint { .fill = white, .fillOpacity = 0.12 }, parent);
    rule->setFixedHeight(1);
    return rule;
}

// A card of the list: a title over a message that wraps.
QWidget* emptyCard(WorkText** title, WorkText** message, QWidget* parent)
{
    auto* card = new WorkBox(whiteBox(0.035, 0.10, 10), parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    *title = new WorkText({}, AppFont::ui(12.2, QFont::DemiBold), primaryText, 1, card);
    *message = new WorkText({}, AppFont::ui(11.6), secondaryText, 0, card);
    column->addWidget(*title);
    column->addWidget(*message);
    return card;
}

// The busy or the error row: a symbol and at most two lines of text in one colour.
QWidget* statusRow(const QString& symbol, const ThemeColor& color, qreal fill, qreal stroke, WorkText** text,
                   QWidget* parent)
{
    auto* row = new WorkBox(whiteBox(fill, stroke, 10), parent);
    row->setMinimumHeight(34);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(7);
    layout->addWidget(new SymbolLabel(symbol, color, 11, row));
    *text = new WorkText({}, AppFont::ui(11.6, QFont::DemiBold), color, 2, row);
    layout->addWidget(*text, 1);
    return row;
}

// The send button: only its symbol, on the accent while a question can go.
class SendButton final : public QAbstractButton
{
public:
    SendButton(const QColor& accent, QWidget* parent)
        : QAbstractButton(parent)
        , m_accent(accent)
    {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
    }

    void setBusy(bool busy)
    {
        m_busy = busy;
        setText(busy ? u"Asking"_s : u"Ask"_s);
        setToolTip(busy ? u"Waiting for JexAI"_s : u"Ask JexAI about this context"_s);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const WorkPaint paint = isEnabled()
            ? WorkPaint { .fill = ThemeColor::fixed(m_accent.rgb() & 0xFFFFFF), .radius = 8 }
            : WorkPaint { .fill = white, .fillOpacity = 0.12, .radius = 8 };
        paint.paint(painter, rect(), this);
        Icon::paint(painter, rect(), m_busy ? u"hourglass"_s : u"arrow.up"_s, Qt::white, 12);
        FocusRing::paint(painter, this, QRectF(rect()), 8, isEnabled() ? m_accent : QColor());
    }

private:
    QColor m_accent;
    bool m_busy = false;
};
} // namespace

// One message: the speaker over the body, brighter for the user's own questions.
class WorkTerminalChatMessage final : public WorkBox
{
public:
    WorkTerminalChatMessage(const WorkChatSeed& message, QWidget* parent)
        : WorkBox({}, parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(4);
        m_speaker = new WorkText({}, AppFont::ui(11, QFont::DemiBold), speakerText, 0, this);
        m_body = new WorkText({}, AppFont::ui(12.2), primaryText, 0, this);
        column->addWidget(m_speaker);
        column->addWidget(m_body);
        setSeed(message);
    }

    const WorkChatSeed& seed() const { return m_message; }
    void setSeed(const WorkChatSeed& message)
    {
        m_message = message;
        m_speaker->setText(message.speaker);
        m_body->setText(message.body);
        setWorkPaint(message.isOwner ? whiteBox(0.08, 0.18, 10) : whiteBox(0.045, 0.10, 10));
    }

private:
    WorkChatSeed m_message;
    WorkText* m_speaker;
    WorkText* m_body;
};

WorkTerminalChatPane::WorkTerminalChatPane(const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_accent(accent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new WorkBox(WorkPaint { .fill = white, .fillOpacity = 0.035 }, this);
    header->setFixedHeight(40);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(11, 0, 11, 0);
    headerRow->addWidget(new WorkText(u"Terminal Chat"_s, AppFont::ui(12.5, QFont::DemiBold), primaryText, 1, header),
                         1);
    auto* badge = new WorkBox(whiteBox(0.04, 0.24, 7), header);
    badge->setFixedHeight(28);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(9, 0, 9, 0);
    badgeRow->addWidget(new WorkText(u"context-linked"_s, AppFont::ui(11.5, QFont::DemiBold), primaryText, 1, badge));
    headerRow->addWidget(badge);
    column->addWidget(header);
    column->addWidget(whiteRule(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The messages hold nothing to press: the list is the stop, read with the arrow keys.
    FocusOutline::install(scroll, u"Messages"_s);
    auto* content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(12, 12, 12, 12);
    m_list->setSpacing(9);
    m_empty = emptyCard(&m_emptyTitle, &m_emptyMessage, content);
    m_list->addWidget(m_empty);
    m_busyRow = statusRow(u"hourglass"_s, primaryText, 0.04, 0.10, &m_busyText, content);
    m_list->addWidget(m_busyRow);
    m_errorRow = statusRow(u"exclamationmark.triangle"_s, errorText, 0.055, 0.18, &m_errorText, content);
    m_list->addWidget(m_errorRow);
    m_list->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    m_messages = std::make_unique<KeyedRows<WorkChatSeed, WorkTerminalChatMessage>>(
        m_list, 1, [content](const WorkChatSeed& message) { return new WorkTerminalChatMessage(message, content); });

    column->addWidget(whiteRule(this));
    auto* composer = new WorkBox(WorkPaint { .fill = white, .fillOpacity = 0.035 }, this);
    auto* composerRow = new QHBoxLayout(composer);
    composerRow->setContentsMargins(9, 9, 9, 9);
    composerRow->setSpacing(8);
    auto* fieldBox = new WorkBox(whiteBox(0.04, 0.12, 8), composer);
    fieldBox->setMinimumHeight(36);
    auto* fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(10, 0, 10, 0);
    m_field = new QLineEdit(fieldBox);
    m_field->setFrame(false);
    m_field->setFont(AppFont::ui(12));
    m_field->setPlaceholderText(u"Ask about this terminal/context..."_s);
    // A message is kept whole: the field's default cap would drop the end of a long paste without a word.
    m_field->setMaxLength(std::numeric_limits<int>::max());
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, primaryText.dark());
    palette.setColor(QPalette::PlaceholderText, secondaryText.dark());
    m_field->setPalette(palette);
    fieldRow->addWidget(m_field);
    // On the dark pane the primary colour hardly shows; the ring takes white there.
    FocusOutline::around(m_field, fieldBox, 8, paneBackground);
    composerRow->addWidget(fieldBox, 1);
    auto* send = new SendButton(accent, composer);
    m_send = send;
    composerRow->addWidget(send);
    column->addWidget(composer);

    connect(m_field, &QLineEdit::returnPressed, this, &WorkTerminalChatPane::submit);
    connect(m_field, &QLineEdit::textChanged, this, &WorkTerminalChatPane::refreshSend);
    connect(m_send, &QAbstractButton::clicked, this, &WorkTerminalChatPane::submit);
    setState({}, false, false, std::nullopt);
}

WorkTerminalChatPane::~WorkTerminalChatPane() = default;

void WorkTerminalChatPane::setState(const QList<WorkChatSeed>& chat, bool contextAvailable, bool busy,
                                    const std::optional<QString>& error, bool saving)
{
    m_contextAvailable = contextAvailable;
    m_busy = busy;
    const QList<WorkChatSeed> shown = contextAvailable ? chat : QList<WorkChatSeed>();
    m_messages->sync(shown);
    m_empty->setVisible(shown.isEmpty());
    if (!contextAvailable) {
        m_emptyTitle->setText(u"No work_context selected"_s);
        m_emptyMessage->setText(u"Terminal Chat appears when this pane has a real LocalDB work_context."_s);
    } else {
        m_emptyTitle->setText(u"No messages yet"_s);
        m_emptyMessage->setText(u"Ask about this context to create work_message Q+A rows."_s);
    }
    m_busyText->setText(saving ? u"Waiting to save the answer: another program is writing."_s
                               : u"JexAI is reading LocalDB context..."_s);
    m_busyRow->setVisible(busy || saving);
    m_errorText->setText(error.value_or(QString()));
    m_errorRow->setVisible(error && !error->isEmpty());
    static_cast<SendButton*>(m_send)->setBusy(busy);
    refreshSend();
}

bool WorkTerminalChatPane::canSubmit() const
{
    return m_contextAvailable && !m_busy && !m_field->text().trimmed().isEmpty();
}

void WorkTerminalChatPane::submit()
{
    if (!canSubmit())
        return;
    emit sendRequested(m_field->text().trimmed());
}

void WorkTerminalChatPane::questionTaken()
{
    m_field->clear();
}

QString WorkTerminalChatPane::emptyTitle() const
{
    return m_empty->isHidden() ? QString() : m_emptyTitle->text();
}

int WorkTerminalChatPane::messageRows() const
{
    return int(m_messages->rows().size());
}

bool WorkTerminalChatPane::showsBusy() const
{
    return !m_busyRow->isHidden();
}

QString WorkTerminalChatPane::busyText() const
{
    return m_busyRow->isHidden() ? QString() : m_busyText->text();
}

QString WorkTerminalChatPane::shownError() const
{
    return m_errorRow->isHidden() ? QString() : m_errorText->text();
}

void WorkTerminalChatPane::refreshSend()
{
    m_send->setEnabled(canSubmit());
}

void WorkTerminalChatPane::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), paneBackground.dark());
}
