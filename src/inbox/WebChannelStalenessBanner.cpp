#include "inbox/WebChannelStalenessBanner.h"

#include "base/RelTime.h"
#include "ui/AppFont.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

#include <functional>

namespace {
constexpr int sideInset = 12;
constexpr int spacing = 8;
constexpr int spacerMin = 6;
constexpr qreal symbolSize = 11;
constexpr qreal textSize = 11.5;
// The sentence may shrink to this share of its size before it is cut off.
constexpr qreal minimumTextScale = 0.82;
constexpr qreal fillOpacity = 0.08;
constexpr qreal hairlineHeight = 0.5;
constexpr qreal hairlineOpacity = 0.6;

// One line of foreground text that first shrinks, then is cut off at the end.
class ShrinkingLine final : public QWidget
{
public:
    explicit ShrinkingLine(
        std::function<QString()> text, QWidget* parent,
        std::function<ThemeColor()> color = [] { return QorvTheme::foreground(); })
        : QWidget(parent)
        , m_text(std::move(text))
        , m_color(std::move(color))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(AppFont::ui(textSize, QFont::Medium));
        return QSize(qCeil(metrics.horizontalAdvance(m_text())), qCeil(metrics.height()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QString text = m_text();
        QFont font = AppFont::ui(textSize, QFont::Medium);
        const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
        if (natural > width()) {
            const qreal scale = qMax(minimumTextScale, width() / natural);
            font.setPixelSize(qMax(1, qFloor(textSize * scale)));
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(m_color().resolve(QorvTheme::appearanceOf(this)));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(text, Qt::ElideRight, width()));
    }

private:
    std::function<QString()> m_text;
    std::function<ThemeColor()> m_color;
};

// A text-only button in the primary colour, never narrower than its text.
class RetryButton final : public QAbstractButton
{
public:
    explicit RetryButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(WebChannelStalenessBanner::tr("Retry"));
        setFont(AppFont::ui(11, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return QSize(qCeil(metrics.horizontalAdvance(text())), qCeil(metrics.height()));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QColor color = (isEnabled() ? QorvTheme::primary() : QorvTheme::muted()).resolve(QorvTheme::appearanceOf(this));
        if (isDown())
            color = withOpacity(color, 0.6);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};
} // namespace

WebChannelStalenessBanner::WebChannelStalenessBanner(const QString& channel, qint64 newest, QWidget* parent)
    : QWidget(parent)
    , m_channel(channel)
    , m_newest(newest)
{
    setFixedHeight(bannerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(sideInset, 0, sideInset, 0);
    layout->setSpacing(spacing);
    layout->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QorvTheme::primary(), symbolSize, this));
    // The age is read at paint time, so the banner stays current without a timer of its own.
    m_text = new ShrinkingLine([this] { return text(m_channel, m_newest, QDateTime::currentMSecsSinceEpoch()); }, this);
    layout->addWidget(m_text, 1);
    layout->addSpacing(spacerMin);
    // The retry's outcome gets what the sentence leaves, cut at its end, with the whole of it as the tip.
    m_resultLine = new ShrinkingLine([this] { return m_result; }, this,
                                     [this] { return m_failed ? QorvTheme::systemRed() : QorvTheme::muted(); });
    m_resultLine->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_resultLine->hide();
    layout->addWidget(m_resultLine);
    m_retry = new RetryButton(this);
    layout->addWidget(m_retry);
    connect(m_retry, &QAbstractButton::clicked, this, &WebChannelStalenessBanner::retryRequested);
}

void WebChannelStalenessBanner::setRetryState(bool busy, const QString& result, bool failed)
{
    m_retry->setEnabled(!busy);
    m_retry->setText(busy ? tr("Retrying…") : tr("Retry"));
    m_retry->updateGeometry();
    m_result = busy ? QString() : result;
    m_failed = failed;
    m_resultLine->setToolTip(m_result);
    m_resultLine->setVisible(!m_result.isEmpty());
    m_resultLine->updateGeometry();
    m_resultLine->update();
}

void WebChannelStalenessBanner::setNewest(qint64 newest)
{
    if (newest == m_newest)
        return;
    m_newest = newest;
    m_text->updateGeometry();
    m_text->update();
}

QString WebChannelStalenessBanner::text(const QString& channel, qint64 newest, qint64 nowMs)
{
    return tr("%1 last synced %2 — web connection degraded")
        .arg(PlatformStyle::fullName(channel), relativeAgeLabel(newest, nowMs));
}

void WebChannelStalenessBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    painter.fillRect(rect(), withOpacity(QorvTheme::primary().resolve(appearance), fillOpacity));
    painter.fillRect(QRectF(0, height() - hairlineHeight, width(), hairlineHeight),
                     withOpacity(QorvHairline::color(appearance), hairlineOpacity));
}
