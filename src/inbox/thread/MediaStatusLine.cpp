#include "inbox/thread/MediaStatusLine.h"

#include "inbox/thread/BubbleFrame.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/Spinner.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr qreal textSize = 11;
constexpr int spinnerSize = 11;
constexpr int spinnerGap = 5;

QColor statusColor(const MediaBubbleModel& card, Appearance appearance)
{
    const bool out = card.isOut();
    switch (card.statusTone()) {
    case MediaBubbleModel::StatusTone::Fetching:
        return out ? BubbleFrame::white(0.78) : QorvTheme::muted().resolve(appearance);
    case MediaBubbleModel::StatusTone::Failed:
        return out ? BubbleFrame::white(0.82) : QColor(0xFF, 0x3B, 0x30);
    case MediaBubbleModel::StatusTone::Plain:
        break;
    }
    return out ? BubbleFrame::white(0.72) : QorvTheme::muted().resolve(appearance);
}
} // namespace

MediaStatusLine::MediaStatusLine(const MediaBubbleModel& card, int maxWidth, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    const QColor color = statusColor(card, QorvTheme::appearanceOf(parent ? parent : this));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spinnerGap);
    if (card.showsSpinner()) {
        m_spinner = new Spinner(color, 1.6, spinnerSize, this);
        row->addWidget(m_spinner, 0, Qt::AlignVCenter);
        maxWidth -= spinnerSize + spinnerGap;
    }
    const QFont font = AppFont::ui(textSize);
    m_label->setObjectName(QStringLiteral("mediaStatus"));
    m_label->setFont(font);
    m_label->setTextFormat(Qt::PlainText);
    const bool failed = card.statusTone() == MediaBubbleModel::StatusTone::Failed;
    m_label->setText(BubbleFrame::elidedLines(card.statusText(), font, maxWidth, failed ? 2 : 1));
    m_label->setWordWrap(true);
    m_label->setFixedWidth(qMax(1, maxWidth));
    BubbleFrame::setTextColor(m_label, color);
    row->addWidget(m_label, 1);
}

QString MediaStatusLine::text() const
{
    return m_label->text();
}
