#include "inbox/thread/DateSeparator.h"

#include "inbox/thread/BubbleFrame.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal textSize = 9.5;
constexpr int paddingX = 10;
constexpr int paddingY = 3;
constexpr int rowPadding = 4;

// The label on a capsule of the secondary panel colour.
class CapsuleLabel final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath capsule;
            const QRectF shape(rect());
            capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
            painter.fillPath(capsule, QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
        }
        QLabel::paintEvent(event);
    }
};
} // namespace

DateSeparator::DateSeparator(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_label(new CapsuleLabel(shownText(text), this))
{
    m_label->setObjectName(QStringLiteral("dateLabel"));
    m_label->setFont(AppFont::ui(textSize, QFont::DemiBold));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setContentsMargins(paddingX, paddingY, paddingX, paddingY);
    BubbleFrame::setTextColor(m_label, QorvTheme::muted().resolve(QorvTheme::appearanceOf(parent ? parent : this)));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, rowPadding, 0, rowPadding);
    row->addStretch(1);
    row->addWidget(m_label);
    row->addStretch(1);
}

QString DateSeparator::text() const
{
    return m_label->text();
}

QString DateSeparator::shownText(const QString& text)
{
    return text.toUpper();
}
