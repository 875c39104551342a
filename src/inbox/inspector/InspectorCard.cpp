#include "inbox/inspector/InspectorCard.h"

#include "ui/AppFont.h"
#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

namespace {
constexpr qreal chevronSize = 12;
constexpr qreal chevronGap = 4;
constexpr int contentGap = 7;

// The disclosure control and the section's title beside it; the whole line toggles.
class CardHeader final : public QAbstractButton
{
public:
    CardHeader(const QString& title, QWidget* parent)
        : QAbstractButton(parent)
        , m_font(AppFont::ui(10, QFont::DemiBold))
    {
        setText(title.toUpper());
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        return QSize(qCeil(chevronSize + chevronGap + metrics.horizontalAdvance(text())),
                     qCeil(std::max(metrics.height(), chevronSize)) + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor muted = QorvTheme::muted().resolve(QorvTheme::appearanceOf(this));
        const QRectF bounds = QRectF(rect());
        Icon::paint(painter, QRectF(0, 0, chevronSize, bounds.height()),
                    isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), muted, chevronSize);
        painter.setFont(m_font);
        painter.setPen(muted);
        const QRectF textRect = bounds.adjusted(chevronSize + chevronGap, 0, 0, 0);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(m_font).elidedText(text(), Qt::ElideRight, textRect.width()));
        FocusRing::paint(painter, this, bounds, 4);
    }

private:
    QFont m_font;
};
} // namespace

InspectorCard::InspectorCard(const QString& title, QWidget* content, bool expanded, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_content(content)
    , m_header(new CardHeader(title, this))
    , m_expanded(expanded)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(contentGap);
    column->addWidget(m_header);
    column->addWidget(m_content);

    m_header->setChecked(expanded);
    m_content->setVisible(expanded);
    connect(m_header, &QAbstractButton::clicked, this, [this](bool checked) {
        setExpanded(checked);
        emit toggled(checked);
    });
}

void InspectorCard::setExpanded(bool expanded)
{
    m_header->setChecked(expanded);
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_content->setVisible(expanded);
}
