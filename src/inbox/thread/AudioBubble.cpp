#include "inbox/thread/AudioBubble.h"

#include "base/AppNotifications.h"
#include "inbox/thread/BubbleAudio.h"
#include "inbox/thread/BubbleFrame.h"
#include "inbox/thread/ReadAloudButton.h"
#include "inbox/thread/ThreadBuilder.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int paddingX = 12;
constexpr int paddingY = 8;
constexpr int stackSpacing = 7;
constexpr int rowSpacing = 8;
constexpr qreal playIconSize = 22;
constexpr qreal waveIconSize = 13;
constexpr qreal labelSize = 12;
constexpr qreal transcriptSize = 12;
constexpr qreal controlSize = 11;
constexpr qreal readAloudSize = 10;
constexpr qreal cornerRadius = 16;

// The play row: the play or pause symbol, a waveform and "Voice message", drawn as one flat button.
class PlayRow final : public QAbstractButton
{
public:
    PlayRow(const QColor& ink, QWidget* parent)
        : QAbstractButton(parent)
        , m_ink(ink)
    {
        setText(QStringLiteral("Voice message"));
        setFont(AppFont::ui(labelSize));
        setCursor(Qt::PointingHandCursor);
    }

    void setSymbol(const QString& symbol)
    {
        m_symbol = symbol;
        update();
    }
    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(int(playIconSize + rowSpacing + waveIconSize + rowSpacing) + metrics.horizontalAdvance(text()),
                     int(playIconSize));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        QColor ink = m_ink;
        if (isDown())
            ink.setAlphaF(ink.alphaF() * 0.7f);
        qreal x = 0;
        Icon::paint(painter, QRectF(x, 0, playIconSize, height()), m_symbol, ink, playIconSize);
        x += playIconSize + rowSpacing;
        Icon::paint(painter, QRectF(x, 0, waveIconSize, height()), QStringLiteral("waveform"), ink, waveIconSize);
        x += waveIconSize + rowSpacing;
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QColor m_ink;
    QString m_symbol = QStringLiteral("play.circle.fill");
};

QToolButton* plainButton(const QString& symbol, const QString& text, const QColor& ink, qreal size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Icon::icon(symbol, ink, qRound(size)));
    button->setIconSize(QSize(qRound(size), qRound(size)));
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFont(AppFont::ui(size));
        BubbleFrame::setTextColor(button, ink);
    }
    return button;
}
} // namespace

AudioBubble::AudioBubble(bool isOut, const std::optional<QString>& transcript, BubbleAudio* audio, int maxWidth,
                         QWidget* parent, const Speech& speech)
    : QWidget(parent)
    , m_isOut(isOut)
    , m_audio(audio)
{
    const Appearance appearance = QorvTheme::appearanceOf(parent ? parent : this);
    const QColor ink = BubbleFrame::text(isOut, appearance);
    const int width = qMin(maxWidth, maximumWidth);
    const int innerWidth = width - 2 * paddingX;

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(paddingX, paddingY, paddingX, paddingY);
    stack->setSpacing(stackSpacing);

    auto* play = new PlayRow(ink, this);
    play->setObjectName(QStringLiteral("audioPlay"));
    m_play = play;
    stack->addWidget(play, 0, Qt::AlignLeft);
    if (m_audio) {
        play->setSymbol(playSymbol());
        connect(play, &QAbstractButton::clicked, m_audio, &BubbleAudio::toggle);
        connect(m_audio, &BubbleAudio::playingChanged, play, [this, play] { play->setSymbol(playSymbol()); });
    } else {
        play->setEnabled(false);
    }

    if (const std::optional<QString> clean = cleanTranscript(transcript)) {
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        QColor line = isOut ? BubbleFrame::white(0.22) : QorvTheme::border().resolve(appearance);
        if (!isOut)
            line.setAlphaF(0.7f);
        palette.setColor(QPalette::Window, line);
        divider->setPalette(palette);
        stack->addWidget(divider);

        auto* row = new QHBoxLayout;
        row->setSpacing(rowSpacing);
        const QColor quiet = isOut ? BubbleFrame::white(0.78) : QorvTheme::muted().resolve(appearance);
        const QString spoken = *clean;
        auto* readAloud = new ReadAloudButton(
            speech.reader, QStringLiteral("audio:") + speech.path, [spoken] { return spoken; }, quiet,
            qRound(readAloudSize), QStringLiteral("Read transcript aloud"), this);
        readAloud->setObjectName(QStringLiteral("transcriptReadAloud"));

        auto* text = new QLabel(*clean, this);
        text->setObjectName(QStringLiteral("transcript"));
        text->setFont(AppFont::ui(transcriptSize));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setContextMenuPolicy(Qt::NoContextMenu);
        text->setFixedWidth(innerWidth - rowSpacing - readAloud->sizeHint().width());
        BubbleFrame::setTextColor(text, isOut ? BubbleFrame::white(0.94) : ink);
        BubbleFrame::setSelectionColors(text, isOut, appearance);
        row->addWidget(text, 0, Qt::AlignTop);
        row->addStretch(1);
        row->addWidget(readAloud, 0, Qt::AlignTop);
        stack->addLayout(row);
    } else {
        stack->addWidget(transcriptControl(speech, innerWidth), 0, Qt::AlignLeft);
    }
    setFixedWidth(width);
}

QWidget* AudioBubble::transcriptControl(const Speech& speech, int innerWidth)
{
    const Appearance appearance = QorvTheme::appearanceOf(parentWidget() ? parentWidget() : this);
    const QColor primary = m_isOut ? BubbleFrame::white(0.86) : QorvTheme::primary().resolve(appearance);
    const QColor muted = m_isOut ? BubbleFrame::white(0.78) : QorvTheme::muted().resolve(appearance);
    auto* control = new QWidget(this);
    control->setObjectName(QStringLiteral("transcriptControl"));
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto label = [control](const QString& text, const QColor& color, const QString& name) {
        auto* l = new QLabel(text, control);
        l->setObjectName(name);
        l->setFont(AppFont::ui(controlSize));
        l->setTextFormat(Qt::PlainText);
        BubbleFrame::setTextColor(l, color);
        return l;
    };
    auto action = [control](QToolButton* button, const std::function<void()>& run) {
        if (run)
            QObject::connect(button, &QToolButton::clicked, control, [run] { run(); });
        button->setEnabled(bool(run));
    };

    switch (speech.state.kind) {
    case AudioTranscriptionState::Kind::Idle: {
        QToolButton* transcribe
            = plainButton(QStringLiteral("text.bubble"), QStringLiteral("Transcribe"), primary, controlSize, control);
        transcribe->setObjectName(QStringLiteral("transcribe"));
        transcribe->setToolTip(QStringLiteral("Transcribe locally with on-device speech recognition"));
        action(transcribe, speech.transcribe);
        row->addWidget(transcribe);
        break;
    }
    case AudioTranscriptionState::Kind::Loading: {
        // A long recording takes a while: the share decoded so far, and a way out.
        auto text = [](double progress) {
            const int percent = qRound(progress * 100);
            return percent > 0 ? QStringLiteral("Transcribing locally... %1%").arg(percent)
                               : QStringLiteral("Transcribing locally...");
        };
        QLabel* progress = label(text(speech.state.progress), muted, QStringLiteral("transcribing"));
        if (speech.transcriptions) {
            connect(speech.transcriptions, &AudioTranscriptions::progressChanged, progress,
                    [progress, text, id = speech.messageId](const QString& messageId, double fraction) {
                        if (messageId == id)
                            progress->setText(text(fraction));
                    });
        }
        row->addWidget(progress);
        QToolButton* cancel
            = plainButton(QStringLiteral("xmark"), QStringLiteral("Cancel"), primary, controlSize, control);
        cancel->setObjectName(QStringLiteral("cancelTranscription"));
        action(cancel, speech.cancel);
        row->addWidget(cancel);
        break;
    }
    case AudioTranscriptionState::Kind::MissingModel: {
        QToolButton* drive
            = plainButton(QStringLiteral("externaldrive.badge.plus"), QString(), muted, controlSize, control);
        drive->setEnabled(false);
        row->addWidget(drive);
        row->addWidget(label(speech.state.model.displayName + QStringLiteral(" unavailable"), muted,
                             QStringLiteral("missingModel")));
        auto* settings = plainButton(QString(), QStringLiteral("Settings"), primary, controlSize, control);
        settings->setObjectName(QStringLiteral("openSettings"));
        QObject::connect(settings, &QToolButton::clicked, control,
                         [] { AppNotifications::post(NotificationName::openSettings, QStringLiteral("ai")); });
        row->addWidget(settings);
        break;
    }
    case AudioTranscriptionState::Kind::Error: {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        QLabel* message = label(speech.state.message, m_isOut ? BubbleFrame::white(0.82) : QColor(0xFF, 0x3B, 0x30),
                                QStringLiteral("transcriptionError"));
        message->setWordWrap(true);
        message->setMaximumWidth(innerWidth);
        message->setMaximumHeight(QFontMetrics(message->font()).lineSpacing() * 2);
        column->addWidget(message);
        auto* retry = plainButton(QString(), QStringLiteral("Retry transcription"),
                                  m_isOut ? BubbleFrame::white(1.0) : primary, controlSize, control);
        retry->setObjectName(QStringLiteral("retryTranscription"));
        action(retry, speech.transcribe);
        column->addWidget(retry, 0, Qt::AlignLeft);
        row->addLayout(column);
        break;
    }
    }
    return control;
}

std::optional<QString> AudioBubble::cleanTranscript(const std::optional<QString>& transcript)
{
    if (!transcript)
        return std::nullopt;
    QString clean = ThreadBuilder::collapseWhitespace(*transcript);
    if (clean.isEmpty())
        return std::nullopt;
    return clean;
}

QString AudioBubble::playSymbol() const
{
    return m_audio && m_audio->playing() ? QStringLiteral("pause.circle.fill") : QStringLiteral("play.circle.fill");
}

void AudioBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, BubbleFrame::fill(m_isOut, QorvTheme::appearanceOf(this)));
}
