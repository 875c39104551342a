#include "inbox/thread/AudioBubble.h"

#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "inbox/thread/BubbleAudio.h"
#include "inbox/thread/BubbleFrame.h"
#include "inbox/thread/ThreadBuilder.h"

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
                         QWidget* parent)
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
        // Reading aloud comes with the speech services; the button is in place but does nothing yet.
        const QColor quiet = isOut ? BubbleFrame::white(0.78) : QorvTheme::muted().resolve(appearance);
        QToolButton* readAloud
            = plainButton(QStringLiteral("speaker.wave.2.fill"), QString(), quiet, readAloudSize, this);
        readAloud->setObjectName(QStringLiteral("transcriptReadAloud"));
        readAloud->setEnabled(false);

        auto* text = new QLabel(*clean, this);
        text->setObjectName(QStringLiteral("transcript"));
        text->setFont(AppFont::ui(transcriptSize));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setContextMenuPolicy(Qt::NoContextMenu);
        text->setFixedWidth(innerWidth - rowSpacing - readAloud->sizeHint().width());
        BubbleFrame::setTextColor(text, isOut ? BubbleFrame::white(0.94) : ink);
        row->addWidget(text, 0, Qt::AlignTop);
        row->addStretch(1);
        row->addWidget(readAloud, 0, Qt::AlignTop);
        stack->addLayout(row);
    } else {
        // Transcribing on the device comes with the speech services; the control is in place, disabled.
        const QColor accent = isOut ? BubbleFrame::white(0.86) : QorvTheme::primary().resolve(appearance);
        QToolButton* transcribe
            = plainButton(QStringLiteral("text.bubble"), QStringLiteral("Transcribe"), accent, controlSize, this);
        transcribe->setObjectName(QStringLiteral("transcribe"));
        transcribe->setEnabled(false);
        stack->addWidget(transcribe, 0, Qt::AlignLeft);
    }
    setFixedWidth(width);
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
