#include "speech/DictationPanel.h"

#include "speech/DictationAnywhere.h"
#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/Spinner.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QVariantAnimation>

namespace {

const QColor green = QColor(43, 182, 115);
const QColor red = QColor(193, 90, 84);
constexpr qreal iconDiameter = 24;
constexpr qreal spacing = 10;
constexpr qreal sidePadding = 13;
constexpr qreal spinnerSize = 14;
constexpr qreal spinnerPen = 2;

QString symbolFor(DictationAnywhere::PanelMode mode)
{
    switch (mode) {
    case DictationAnywhere::PanelMode::Listening:
        return QStringLiteral("waveform");
    case DictationAnywhere::PanelMode::Busy:
        return QStringLiteral("mic.fill");
    case DictationAnywhere::PanelMode::Attention:
        return QStringLiteral("exclamationmark.triangle.fill");
    case DictationAnywhere::PanelMode::Done:
        return QStringLiteral("checkmark");
    }
    return {};
}

} // namespace

DictationPanel::DictationPanel(DictationAnywhere& dictation, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::X11BypassWindowManagerHint)
    , m_dictation(&dictation)
    , m_pulse(new QVariantAnimation(this))
    , m_spinner(new Spinner(QColor(), spinnerPen, int(spinnerSize + 2 * spinnerPen), this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(panelWidth, panelHeight);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 1.3);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(2 * 820);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Beside the icon, vertically centred; the widget's margin keeps the pen inside it.
    m_spinner->move(int(sidePadding + iconDiameter + spacing - spinnerPen),
                    int(panelHeight / 2.0 - spinnerSize / 2 - spinnerPen));
    m_spinner->hide();
    connect(&dictation, &DictationAnywhere::panelChanged, this, &DictationPanel::refresh);
}

bool DictationPanel::spinnerShown() const
{
    return m_dictation && m_dictation->panelMode() == DictationAnywhere::PanelMode::Busy;
}

QFont DictationPanel::messageFont() const
{
    return AppFont::ui(12.5, QFont::DemiBold);
}

void DictationPanel::refresh()
{
    if (!m_dictation)
        return;
    if (!m_dictation->panelVisible()) {
        m_pulse->stop();
        hide();
        return;
    }
    if (!m_placed) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.right() + 1 - 310, area.top() + 22);
        }
        m_placed = true;
    }

    // Two lines at most: the font shrinks to 0.82 of its size before the second line is cut with an ellipsis.
    const qreal textWidth
        = panelWidth - 2 * sidePadding - iconDiameter - spacing - (spinnerShown() ? spinnerSize + spacing : 0);
    QFont font = messageFont();
    const qreal size = font.pixelSize();
    m_lines.clear();
    for (qreal scale = 1.0; scale >= 0.82 - 1e-9; scale -= 0.06) {
        font.setPixelSize(qRound(size * scale));
        QTextLayout layout(m_dictation->panelMessage(), font);
        layout.beginLayout();
        QStringList lines;
        bool fits = true;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(textWidth);
            if (lines.size() == 2) {
                fits = false;
                break;
            }
            lines << m_dictation->panelMessage().mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        m_lines = lines;
        if (fits)
            break;
        if (scale - 0.06 < 0.82 - 1e-9) {
            const QString rest = m_dictation->panelMessage().mid(m_dictation->panelMessage().indexOf(m_lines.value(1)));
            m_lines[1] = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, textWidth);
        }
    }
    setFont(font);

    if (m_dictation->panelMode() == DictationAnywhere::PanelMode::Listening) {
        if (m_pulse->state() != QAbstractAnimation::Running)
            m_pulse->start();
    } else {
        m_pulse->stop();
    }
    m_spinner->setColor(QorvTheme::muted().resolve(QorvTheme::appearanceOf(this)));
    m_spinner->setVisible(spinnerShown());
    show();
    raise();
    update();
}

void DictationPanel::paintEvent(QPaintEvent*)
{
    if (!m_dictation)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    GlassFrame::paintSurface(painter, QRectF(rect()), GlassKind::Card, 12, appearance);

    const DictationAnywhere::PanelMode mode = m_dictation->panelMode();
    const QColor color = mode == DictationAnywhere::PanelMode::Busy
        ? QorvTheme::primary().resolve(appearance)
        : (mode == DictationAnywhere::PanelMode::Attention ? red : green);
    const bool listening = mode == DictationAnywhere::PanelMode::Listening;
    const qreal scale
        = listening && m_pulse->state() == QAbstractAnimation::Running ? m_pulse->currentValue().toReal() : 1.0;
    qreal x = sidePadding;
    const QPointF centre(x + iconDiameter / 2, height() / 2.0);
    QColor fill = color;
    fill.setAlphaF(listening ? 0.22 : 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(centre, iconDiameter / 2 * scale, iconDiameter / 2 * scale);
    Icon::paint(painter, QRectF(centre.x() - 6, centre.y() - 6, 12, 12), symbolFor(mode), color, 12);
    x += iconDiameter + spacing;

    if (spinnerShown())
        x += spinnerSize + spacing;

    painter.setPen(QorvTheme::foreground().resolve(appearance));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const qreal textHeight = metrics.lineSpacing() * m_lines.size();
    qreal y = (height() - textHeight) / 2 + metrics.ascent();
    for (const QString& line : std::as_const(m_lines)) {
        painter.drawText(QPointF(x, y), line);
        y += metrics.lineSpacing();
    }
}
