#include "menubar/MenuRows.h"

#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/WrappingLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// A label whose colour resolves where it is drawn, so it follows the appearance. It never asks for more width than
// its card has: a one-line label keeps its whole text and is cut with an ellipsis at the width it gets, and a wrapped
// one breaks a long word at the card's edge instead of widening the card.
class ThemedLabel final : public WrappingLabel
{
public:
    ThemedLabel(const QString& text, const ThemeColor& color, bool oneLine, QWidget* parent = nullptr)
        : WrappingLabel(text, parent)
        , m_color(color)
        , m_oneLine(oneLine)
    {
    }

    QSize minimumSizeHint() const override
    {
        QSize size = WrappingLabel::minimumSizeHint();
        const QMargins margins = contentsMargins();
        size.setWidth(qMin(size.width(), margins.left() + margins.right() + fontMetrics().averageCharWidth() * 3));
        return size;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPalette palette = this->palette();
        const QColor color = m_color.resolve(QorvTheme::appearanceOf(this));
        if (palette.color(QPalette::WindowText) != color) {
            palette.setColor(QPalette::WindowText, color);
            setPalette(palette);
        }
        if (!m_oneLine) {
            WrappingLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, int(alignment()), palette, isEnabled(), shown, foregroundRole());
    }

private:
    ThemeColor m_color;
    bool m_oneLine;
};
} // namespace

namespace {
// The first lines of a huge text are all a card can show: the rest is never laid out.
constexpr qsizetype shownLimit = 2000;
} // namespace

QLabel* colorText(const QString& text, qreal size, int weight, const ThemeColor& color, int maxLines)
{
    auto* label = new ThemedLabel(text.left(shownLimit), color, maxLines == 1);
    label->setFont(AppFont::ui(size, QFont::Weight(weight)));
    label->setWordWrap(maxLines != 1);
    const QFontMetrics metrics(label->font());
    if (maxLines > 1)
        label->setMaximumHeight(metrics.lineSpacing() * maxLines + 1);
    return label;
}

QWidget* column(int spacing, int margin)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    return widget;
}

QWidget* dividedRow(QWidget* row, const QString& name)
{
    QWidget* divided = column(0);
    divided->setObjectName(name);
    divided->layout()->addWidget(row);
    auto* divider = new Divider(Qt::Horizontal, QorvTheme::border(), 0.6);
    divider->setObjectName(QStringLiteral("rowDivider"));
    divided->layout()->addWidget(divider);
    return divided;
}

void showDividerUnder(QWidget* row, bool shown)
{
    if (auto* divider = row->findChild<Divider*>(QStringLiteral("rowDivider")); divider && divider->isHidden() == shown)
        divider->setVisible(shown);
}

QWidget* menuCard(const QString& title, const QString& accessory, QWidget* content)
{
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("menuCard"));
    auto* layout = new QVBoxLayout(inner);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 9, 12, 9);
    auto* titleLabel = colorText(title, 12.5, QFont::DemiBold, QorvTheme::foreground());
    titleLabel->setObjectName(QStringLiteral("cardTitle"));
    headerRow->addWidget(titleLabel, 1);
    auto* accessoryLabel = colorText(accessory, 10.5, QFont::Medium, QorvTheme::muted(), 1);
    accessoryLabel->setObjectName(QStringLiteral("cardAccessory"));
    accessoryLabel->setContentsMargins(8, 3, 8, 3);
    headerRow->addWidget(jexGlassPill(accessoryLabel));
    layout->addWidget(header);
    layout->addWidget(new Divider(Qt::Horizontal, std::nullopt, 0.5));

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(12, 12, 12, 12);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(content);
    layout->addWidget(body);
    return jexGlassCard(inner, 14);
}

void setLabelText(QLabel* label, const QString& text)
{
    if (label->text() != text.left(shownLimit))
        label->setText(text.left(shownLimit));
}

void setCardAccessory(QWidget* card, const QString& accessory)
{
    if (auto* label = card->findChild<QLabel*>(QStringLiteral("cardAccessory")))
        setLabelText(label, accessory);
}

QWidget* statusRow(const QString& symbol, const QString& title, const QString& subtitle, const ThemeColor& color)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("statusRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    auto* icon = new SymbolLabel(symbol, color, 16);
    icon->setObjectName(QStringLiteral("statusSymbol"));
    icon->setFixedWidth(18);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = column(2);
    texts->layout()->addWidget(colorText(title, 12.5, QFont::DemiBold, QorvTheme::foreground(), 1));
    texts->layout()->addWidget(colorText(subtitle, 11.5, QFont::Normal, QorvTheme::muted(), 3));
    layout->addWidget(texts, 1);
    return row;
}

QWidget* metricRow(const QString& label, const QString& value)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("metricRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(colorText(label, 12, QFont::Normal, QorvTheme::muted()));
    layout->addStretch(1);
    auto* valueLabel = colorText(value, 12, QFont::Medium, QorvTheme::foreground());
    valueLabel->setObjectName(QStringLiteral("metricValue"));
    layout->addWidget(valueLabel);
    return row;
}

QPushButton* menuButton(const QString& title, const QString& name, bool prominent)
{
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    button->setFont(AppFont::ui(11.5));
    button->setDefault(prominent);
    return button;
}

QWidget* statusPill(const QString& text, PillTone tone)
{
    auto* label = colorText(text, 10.5, QFont::Medium,
                            tone == PillTone::Alert ? QorvTheme::systemRed() : QorvTheme::muted(), 1);
    label->setObjectName(tone == PillTone::Alert ? QStringLiteral("alertPill") : QStringLiteral("neutralPill"));
    label->setContentsMargins(7, 3, 7, 3);
    label->setAutoFillBackground(false);
    auto* pill = jexGlassPill(label);
    return pill;
}

QLabel* emptyText(const QString& text)
{
    auto* label = colorText(text, 11.5, QFont::Normal, QorvTheme::muted());
    label->setObjectName(QStringLiteral("emptyText"));
    return label;
}
