#include "inbox/thread/ComposerBar.h"

#include "base/AppNotifications.h"
#include "inbox/thread/ComposerDictation.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/VoiceRecorder.h"
#include "ui/AppFont.h"
#include "ui/FocusOutline.h"
#include "ui/Icon.h"
#include "ui/PlatformBadge.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"
#include "ui/ThemeTint.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int controlSize = 26;
constexpr qreal fieldFontSize = 13;
constexpr qreal fieldDocumentMargin = 2;
constexpr qreal cardRadius = 12;
constexpr qreal bannerRadius = 8;
constexpr qreal bannerBorderOpacity = 0.38;
constexpr int channelBadgeSize = 16;
const QColor recordingRed = QColor(255, 59, 48);

// A 26-point circle of the filled-button colour with a white symbol: Send and Send voice note.
class FilledCircleButton final : public QAbstractButton
{
public:
    FilledCircleButton(const QString& symbol, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setFixedSize(controlSize, controlSize);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = QorvTheme::primaryBtn().resolve(QorvTheme::appearanceOf(this));
        if (isDown())
            fill = fill.darker(115);
        if (!isEnabled())
            painter.setOpacity(0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        Icon::paint(painter, QRectF(rect()), m_symbol, Qt::white, 13);
        if (hasFocus()) {
            // White inside the filled circle: the kit's primary ring would not show on it.
            painter.setPen(QPen(Qt::white, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
    }

private:
    QString m_symbol;
};

// A rounded surface in a palette colour with a thin edge: the composer's main row and the error banner.
class Surface final : public QWidget
{
public:
    Surface(ThemeColor fill, std::optional<ThemeColor> edge, qreal edgeOpacity, qreal radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_edge(edge)
        , m_edgeOpacity(edgeOpacity)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor edge = m_edge ? m_edge->resolve(appearance) : QorvHairline::color(appearance);
        edge.setAlphaF(edge.alphaF() * float(m_edgeOpacity));
        painter.setPen(QPen(edge, 1));
        painter.setBrush(m_fill.resolve(appearance));
        painter.drawRoundedRect(shape, m_radius, m_radius);
    }

private:
    ThemeColor m_fill;
    std::optional<ThemeColor> m_edge;
    qreal m_edgeOpacity;
    qreal m_radius;
};

// The recording strip's red dot.
class Dot final : public QWidget
{
public:
    Dot(int diameter, QColor color, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

QToolButton* iconButton(const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(controlSize, controlSize);
    button->setIconSize(QSize(15, 15));
    button->setToolTip(tooltip);
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

bool isReturn(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}
} // namespace

ComposerBar::ComposerBar(ThreadPaneController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(0);
    m_editor = buildEditor();
    m_strip = buildStrip();
    layout->addWidget(m_editor);
    layout->addWidget(m_strip);

    m_sendShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    m_sendShortcut->setContext(Qt::WindowShortcut);
    connect(m_sendShortcut, &QShortcut::activated, m_controller, &ThreadPaneController::sendShortcut);

    connect(m_controller, &ThreadPaneController::composerChanged, this, [this] {
        showComposerText();
        refresh();
    });
    connect(m_controller, &ThreadPaneController::replyPlatformChanged, this, [this] {
        refreshChannelMenu();
        refresh();
    });
    connect(m_controller, &ThreadPaneController::contactChanged, this, [this] {
        refreshChannelMenu();
        refresh();
    });
    connect(m_controller, &ThreadPaneController::sendErrorChanged, this, &ComposerBar::refresh);
    connect(&m_controller->voice(), &VoiceRecorder::recordingChanged, this, &ComposerBar::refresh);
    connect(&m_controller->voice(), &VoiceRecorder::elapsedChanged, this, &ComposerBar::refreshRecordingTime);
    connect(m_controller, &ThreadPaneController::focusComposerRequested, this, &ComposerBar::focusField);
    connect(&m_controller->composerDictation(), &ComposerDictation::stateChanged, this, &ComposerBar::refreshDictation);
    connect(&m_controller->dictationRecorder(), &VoiceRecorder::elapsedChanged, this,
            &ComposerBar::refreshDictationTime);
    connect(m_controller, &ThreadPaneController::speechChanged, this, &ComposerBar::refreshDictation);

    showComposerText();
    refreshChannelMenu();
    refreshIcons();
    refreshRecordingTime();
    refresh();
}

QWidget* ComposerBar::buildEditor()
{
    auto* editor = new QWidget(this);
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // Error banner: icon, the message cut after two lines, Dismiss.
    m_banner = new Surface(QorvTheme::warningFill(), QorvTheme::warning(), bannerBorderOpacity, bannerRadius, editor);
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(10, 6, 6, 6);
    bannerRow->setSpacing(6);
    m_bannerIcon = new QLabel(m_banner);
    m_bannerIcon->setFixedSize(14, 14);
    bannerRow->addWidget(m_bannerIcon, 0, Qt::AlignTop);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setFont(AppFont::ui(11.5));
    m_bannerText->setWordWrap(true);
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setMaximumHeight(2 * QFontMetrics(m_bannerText->font()).lineSpacing());
    m_bannerText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bannerRow->addWidget(m_bannerText, 1);
    bannerRow->addSpacing(8);
    m_bannerClose = iconButton(QStringLiteral("Dismiss"), m_banner);
    m_bannerClose->setFixedSize(20, 20);
    m_bannerClose->setIconSize(QSize(12, 12));
    connect(m_bannerClose, &QToolButton::clicked, m_controller, &ThreadPaneController::dismissSendError);
    bannerRow->addWidget(m_bannerClose, 0, Qt::AlignTop);
    column->addWidget(m_banner);

    // Dictation status: what the hold-to-dictate button is doing, with the one action that state offers.
    m_dictationStatus = new QWidget(editor);
    m_dictationStatus->setObjectName(QStringLiteral("dictationStatus"));
    auto* statusRow = new QHBoxLayout(m_dictationStatus);
    statusRow->setContentsMargins(4, 0, 4, 0);
    statusRow->setSpacing(7);
    m_dictationIcon = new QLabel(m_dictationStatus);
    m_dictationIcon->setFixedSize(14, 14);
    statusRow->addWidget(m_dictationIcon);
    m_dictationText = new QLabel(m_dictationStatus);
    m_dictationText->setFont(AppFont::ui(11.5));
    m_dictationText->setTextFormat(Qt::PlainText);
    m_dictationText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusRow->addWidget(m_dictationText, 1);
    m_dictationAction = new QToolButton(m_dictationStatus);
    m_dictationAction->setAutoRaise(true);
    m_dictationAction->setFont(AppFont::ui(11, QFont::Medium));
    connect(m_dictationAction, &QToolButton::clicked, m_controller, [this] {
        ComposerDictation& dictation = m_controller->composerDictation();
        switch (dictation.state().kind) {
        case ComposerDictation::Kind::Recording:
            dictation.cancelRecording();
            break;
        case ComposerDictation::Kind::MissingModel:
            AppNotifications::post(NotificationName::openSettings, QStringLiteral("ai"));
            break;
        case ComposerDictation::Kind::Error:
            dictation.dismiss();
            break;
        default:
            break;
        }
    });
    statusRow->addWidget(m_dictationAction);
    column->addWidget(m_dictationStatus);

    // Main row.
    auto* card = new Surface(QorvTheme::panelSecondary(), std::nullopt, 1.0, cardRadius, editor);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 4, 6, 4);
    row->setSpacing(4);

    m_channelButton = iconButton(QString(), card);
    m_channelButton->setPopupMode(QToolButton::InstantPopup);
    // Given again at a switch of appearance: any style sheet fixes the palettes of the button and its badge at the
    // appearance they were first shown in.
    ThemeTint::setStyleSheet(m_channelButton, [](Appearance) {
        return QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }");
    });
    m_channelButton->setMenu(new QMenu(m_channelButton));
    auto* badgeLayout = new QHBoxLayout(m_channelButton);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->setAlignment(Qt::AlignCenter);
    row->addWidget(m_channelButton, 0, Qt::AlignBottom);

    // Rewriting the draft comes with the assistant: the menu stands in its place, unavailable.
    m_rewrite = iconButton(QStringLiteral("Rewrite composer draft"), card);
    m_rewrite->setEnabled(false);
    row->addWidget(m_rewrite, 0, Qt::AlignBottom);

    m_field = new QPlainTextEdit(card);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setFont(AppFont::ui(fieldFontSize));
    m_field->setPlaceholderText(placeholder);
    m_field->setTabChangesFocus(true);
    // Frameless in its card: where Tab went shows by a ring, as on the framed fields.
    FocusOutline::attach(m_field);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->document()->setDocumentMargin(fieldDocumentMargin);
    m_field->viewport()->setAutoFillBackground(false);
    // Transparent through the palette, not a style sheet: a style sheet fixes the text colour at the appearance the
    // field was first shown in, so text already typed stayed dark after a switch to dark.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_field->installEventFilter(this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            m_controller->setComposer(m_field->toPlainText());
        updateFieldHeight();
    });
    row->addWidget(m_field, 1, Qt::AlignVCenter);

    m_send = new FilledCircleButton(QStringLiteral("paperplane.fill"), card);
    m_send->setToolTip(QStringLiteral("Send"));
    connect(m_send, &QAbstractButton::clicked, m_controller, &ThreadPaneController::send);
    row->addWidget(m_send, 0, Qt::AlignBottom);

    m_voiceNote = iconButton(QStringLiteral("Record a voice note"), card);
    connect(m_voiceNote, &QToolButton::clicked, m_controller, &ThreadPaneController::startVoiceNote);
    row->addWidget(m_voiceNote, 0, Qt::AlignBottom);

    m_dictate = iconButton(QStringLiteral("Hold to dictate into composer"), card);
    m_dictate->setObjectName(QStringLiteral("dictate"));
    // Held, not clicked: the press starts recording and the release transcribes.
    connect(m_dictate, &QToolButton::pressed, m_controller,
            [this] { m_controller->composerDictation().startIfNeeded(); });
    connect(m_dictate, &QToolButton::released, m_controller, [this] { m_controller->composerDictation().finish(); });
    row->addWidget(m_dictate, 0, Qt::AlignBottom);

    column->addWidget(card);
    updateFieldHeight();
    return editor;
}

QWidget* ComposerBar::buildStrip()
{
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 4, 6, 4);
    row->setSpacing(8);
    m_waveform = new QLabel(strip);
    m_waveform->setFixedSize(16, 16);
    row->addWidget(m_waveform);
    row->addWidget(new Dot(8, recordingRed, strip));
    m_recordingText = new QLabel(strip);
    m_recordingText->setFont(AppFont::ui(12.5));
    m_recordingText->setForegroundRole(QPalette::WindowText);
    row->addWidget(m_recordingText);
    row->addStretch(1);
    m_discard = iconButton(QStringLiteral("Discard"), strip);
    connect(m_discard, &QToolButton::clicked, m_controller, &ThreadPaneController::discardVoiceNote);
    row->addWidget(m_discard);
    m_sendVoice = new FilledCircleButton(QStringLiteral("paperplane.fill"), strip);
    m_sendVoice->setToolTip(QStringLiteral("Send voice note"));
    connect(m_sendVoice, &QAbstractButton::clicked, m_controller, &ThreadPaneController::sendVoiceNote);
    row->addWidget(m_sendVoice);
    return strip;
}

int ComposerBar::fieldHeightFor(int lines) const
{
    const int shown = std::clamp(lines, 1, maxFieldLines);
    const qreal lineHeight = QFontMetricsF(m_field->font()).height();
    const QMargins margins = m_field->contentsMargins();
    return int(std::ceil(shown * lineHeight + 2 * m_field->document()->documentMargin())) + margins.top()
        + margins.bottom();
}

int ComposerBar::fieldLineCount() const
{
    QTextDocument* document = m_field->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid() && lines <= maxFieldLines; block = block.next()) {
        // Asking for the block's rectangle lays it out at the field's current width.
        layout->blockBoundingRect(block);
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    return std::max(1, lines);
}

void ComposerBar::updateFieldHeight()
{
    const int lines = fieldLineCount();
    m_field->setVerticalScrollBarPolicy(lines > maxFieldLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int height = fieldHeightFor(lines);
    if (m_field->height() != height || m_field->minimumHeight() != height)
        m_field->setFixedHeight(height);
}

void ComposerBar::showComposerText()
{
    const QString composer = m_controller->composer();
    if (m_field->toPlainText() == composer)
        return;
    m_settingText = true;
    m_field->setPlainText(composer);
    m_field->moveCursor(QTextCursor::End);
    m_settingText = false;
    updateFieldHeight();
}

void ComposerBar::refresh()
{
    const bool recording = m_controller->voice().recording();
    m_editor->setVisible(!recording);
    m_strip->setVisible(recording);

    const std::optional<QString> error = m_controller->sendError();
    m_banner->setVisible(error.has_value());
    m_bannerText->setText(error.value_or(QString()));

    m_channelButton->setVisible(m_controller->hasReplyChannelMenu());

    const ThreadPaneController::TrailingControl trailing = m_controller->trailingControl();
    m_send->setVisible(trailing == ThreadPaneController::TrailingControl::Send);
    m_voiceNote->setVisible(trailing == ThreadPaneController::TrailingControl::VoiceNote);
    m_dictate->setVisible(trailing == ThreadPaneController::TrailingControl::Dictate);
    m_sendShortcut->setEnabled(!recording && trailing == ThreadPaneController::TrailingControl::Send);
}

void ComposerBar::refreshChannelMenu()
{
    QMenu* menu = m_channelButton->menu();
    menu->clear();
    for (const QString& platform : m_controller->contact().platforms) {
        QAction* action = menu->addAction(PlatformStyle::label(platform));
        connect(action, &QAction::triggered, m_controller,
                [controller = m_controller, platform] { controller->chooseReplyPlatform(platform); });
    }
    delete m_channelBadge;
    auto* badge = new PlatformBadge(m_controller->replyPlatform(), channelBadgeSize, m_channelButton);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_channelButton->layout()->addWidget(badge);
    m_channelBadge = badge;
    m_channelButton->setToolTip(PlatformStyle::fullName(m_controller->replyPlatform()));
}

void ComposerBar::refreshIcons()
{
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QColor muted = QorvTheme::muted().resolve(appearance);
    const QColor warning = QorvTheme::warning().resolve(appearance);
    const qreal ratio = devicePixelRatioF();
    m_bannerIcon->setPixmap(Icon::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 14, warning, ratio));
    m_bannerClose->setIcon(Icon::icon(QStringLiteral("xmark"), warning, 12));
    QPalette bannerPalette = m_bannerText->palette();
    bannerPalette.setColor(QPalette::WindowText, warning);
    m_bannerText->setPalette(bannerPalette);
    m_rewrite->setIcon(Icon::icon(QStringLiteral("sparkles"), muted, 12));
    m_voiceNote->setIcon(Icon::icon(QStringLiteral("mic.fill"), muted, 15));
    refreshDictation();
    m_waveform->setPixmap(Icon::pixmap(QStringLiteral("waveform"), 16, recordingRed, ratio));
    m_discard->setIcon(Icon::icon(QStringLiteral("trash"), muted, 15));
}

void ComposerBar::refreshDictation()
{
    const ComposerDictation& dictation = m_controller->composerDictation();
    const ComposerDictation::State& state = dictation.state();
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QColor muted = QorvTheme::muted().resolve(appearance);
    const QColor primary = QorvTheme::primary().resolve(appearance);
    const qreal ratio = devicePixelRatioF();
    QString symbol;
    QColor symbolColor = muted;
    QString text;
    QString action;
    switch (state.kind) {
    case ComposerDictation::Kind::Idle:
        break;
    case ComposerDictation::Kind::Recording:
        symbol = QStringLiteral("circle.fill");
        symbolColor = recordingRed;
        text = dictationTimeText();
        action = QStringLiteral("Cancel");
        break;
    case ComposerDictation::Kind::Transcribing:
        symbol = QStringLiteral("ellipsis");
        text = QStringLiteral("Transcribing with ") + dictation.preferredModel().displayName;
        break;
    case ComposerDictation::Kind::MissingModel:
        symbol = QStringLiteral("externaldrive.badge.plus");
        symbolColor = primary;
        text = QStringLiteral("Download ") + state.model.displayName
            + QStringLiteral(" in Settings for local dictation.");
        action = QStringLiteral("Settings");
        break;
    case ComposerDictation::Kind::Error:
        symbol = QStringLiteral("exclamationmark.triangle");
        symbolColor = QColor(0xFF, 0x3B, 0x30);
        text = state.text;
        action = QStringLiteral("Dismiss");
        break;
    case ComposerDictation::Kind::Inserted:
        symbol = QStringLiteral("checkmark.circle.fill");
        symbolColor = QColor(43, 182, 115);
        text = QStringLiteral("Dictation inserted into composer.");
        break;
    }
    m_dictationStatus->setVisible(state.kind != ComposerDictation::Kind::Idle);
    m_dictationIcon->setPixmap(symbol.isEmpty() ? QPixmap() : Icon::pixmap(symbol, 12, symbolColor, ratio));
    m_dictationText->setText(text);
    QPalette palette = m_dictationText->palette();
    palette.setColor(QPalette::WindowText,
                     state.kind == ComposerDictation::Kind::Error ? QorvTheme::foreground().resolve(appearance)
                                                                  : muted);
    m_dictationText->setPalette(palette);
    m_dictationAction->setText(action);
    m_dictationAction->setVisible(!action.isEmpty());
    const bool busy
        = state.kind == ComposerDictation::Kind::Recording || state.kind == ComposerDictation::Kind::Transcribing;
    m_dictate->setIcon(busy ? Icon::icon(QStringLiteral("waveform.circle.fill"), primary, 15)
                            : Icon::icon(QStringLiteral("text.bubble"), muted, 15));
}

QString ComposerBar::dictationTimeText() const
{
    return QStringLiteral("Dictating locally  ")
        + ThreadPaneController::timeStr(m_controller->dictationRecorder().elapsed());
}

void ComposerBar::refreshDictationTime()
{
    // The clock ticks several times a second: only the text follows it.
    if (m_controller->composerDictation().state().kind == ComposerDictation::Kind::Recording)
        m_dictationText->setText(dictationTimeText());
}

void ComposerBar::refreshRecordingTime()
{
    m_recordingText->setText(QStringLiteral("Recording  ")
                             + ThreadPaneController::timeStr(m_controller->voice().elapsed()));
}

void ComposerBar::focusField()
{
    if (m_editor->isHidden())
        return;
    m_field->setFocus(Qt::OtherFocusReason);
}

bool ComposerBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        m_controller->setComposerFocused(true);
        break;
    case QEvent::FocusOut:
        m_controller->setComposerFocused(false);
        break;
    case QEvent::Resize:
        updateFieldHeight();
        break;
    case QEvent::ShortcutOverride: {
        // Ctrl+Return inside the field is the field's to handle, so that it does nothing while Send is absent.
        auto* key = static_cast<QKeyEvent*>(event);
        if (isReturn(key) && key->modifiers().testFlag(Qt::ControlModifier))
            event->accept();
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isReturn(key))
            break;
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers.testFlag(Qt::ControlModifier))
            m_controller->sendShortcut();
        else if (modifiers.testFlag(Qt::ShiftModifier) || modifiers.testFlag(Qt::AltModifier))
            m_field->insertPlainText(QStringLiteral("\n"));
        else
            m_controller->send();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ComposerBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
}

void ComposerBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QorvTheme::panel().resolve(QorvTheme::appearanceOf(this)));
}

void ComposerBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateFieldHeight();
}
