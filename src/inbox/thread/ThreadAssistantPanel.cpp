#include "inbox/thread/ThreadAssistantPanel.h"

#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ThreadAssistantPanel::ThreadAssistantPanel(ThreadAssistantController* assistant, const Frame& frame, QWidget* parent)
    : QWidget(parent)
    , m_assistant(assistant)
    , m_border(frame.border)
    , m_headerAlignment(frame.headerAlignment)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 9, 14, 9);
    m_column->setSpacing(frame.columnSpacing);

    m_header = new QHBoxLayout;
    m_header->setSpacing(frame.headerSpacing);
    m_icon = new QLabel(this);
    m_header->addWidget(m_icon, 0, m_headerAlignment);
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setFixedSize(16, 6);
    m_busy->setTextVisible(false);
    m_header->addWidget(m_busy);

    m_texts = new QVBoxLayout;
    m_texts->setSpacing(frame.textSpacing);
    auto* titleRow = new QHBoxLayout;
    if (frame.titleSpacing >= 0)
        titleRow->setSpacing(frame.titleSpacing);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_note = new QLabel(this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setFont(AppFont::ui(10.5));
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_note);
    titleRow->addStretch(1);
    m_texts->addLayout(titleRow);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_texts->addWidget(m_detail);
    m_header->addLayout(m_texts, 1);
}

QPushButton* ThreadAssistantPanel::textButton(const QString& text, qreal size, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(AppFont::ui(size, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void ThreadAssistantPanel::finishHeader(const QString& dismissToolTip)
{
    m_dismiss = new QToolButton(this);
    m_dismiss->setAutoRaise(true);
    m_dismiss->setToolTip(dismissToolTip);
    m_header->addWidget(m_dismiss, 0, m_headerAlignment);
    m_column->addLayout(m_header);
}

ThreadAssistantPanel::Colors ThreadAssistantPanel::applyColors()
{
    const Appearance appearance = QorvTheme::appearanceOf(this);
    Colors colors { QorvTheme::muted().resolve(appearance), QorvTheme::primary().resolve(appearance), palette() };
    colors.mutedPalette.setColor(QPalette::WindowText, colors.muted);
    colors.mutedPalette.setColor(QPalette::ButtonText, colors.muted);
    m_note->setPalette(colors.mutedPalette);
    m_detail->setPalette(colors.mutedPalette);
    m_dismiss->setIcon(Icon::icon(QStringLiteral("xmark"), colors.muted, 10));
    return colors;
}

void ThreadAssistantPanel::showBusy(bool loading)
{
    m_busy->setVisible(loading);
    m_icon->setVisible(!loading);
    m_title->setFont(loading ? AppFont::ui(11.5) : AppFont::ui(12, QFont::DemiBold));
}

void ThreadAssistantPanel::setStatusIcon(const char* symbol, const QColor& color, int size)
{
    m_icon->setPixmap(Icon::pixmap(QLatin1String(symbol), size, color, devicePixelRatioF()));
}

void ThreadAssistantPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    painter.fillRect(rect(), QorvTheme::panel().resolve(appearance));
    const int lineY = m_border == Border::Top ? 0 : height() - 1;
    painter.fillRect(QRect(0, lineY, width(), 1), QorvTheme::border().resolve(appearance));
}
