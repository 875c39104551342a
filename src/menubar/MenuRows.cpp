#include "menubar/MenuRows.h"

#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A label whose colour resolves where it is drawn, so it follows the appearance.
class ThemedLabel final : public QLabel
{
public:
    ThemedLabel(const QString& text, const ThemeColor& color, QWidget* parent = nullptr)
        : QLabel(text, parent)
        , m_color(color)
    {
        setTextFormat(Qt::PlainText);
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
        QLabel::paintEvent(event);
    }

private:
    ThemeColor m_color;
};

class Hairline final : public QWidget
{
public:
    Hairline(const ThemeColor* color, qreal opacity)
        : m_hasColor(color != nullptr)
        , m_color(color ? *color : ThemeColor::fixed(0))
        , m_opacity(opacity)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        QColor color = m_hasColor ? m_color.resolve(appearance) : QorvHairline::color(appearance);
        color.setAlphaF(color.alphaF() * m_opacity);
        painter.fillRect(rect(), color);
    }

private:
    bool m_hasColor;
    ThemeColor m_color;
    qreal m_opacity;
};
} // namespace

QLabel* colorText(const QString& text, qreal size, int weight, const ThemeColor& color, int maxLines)
{
    auto* label = new ThemedLabel(text, color);
    label->setFont(AppFont::ui(size, QFont::Weight(weight)));
    label->setWordWrap(maxLines != 1);
    const QFontMetrics metrics(label->font());
    if (maxLines == 1)
        label->setText(metrics.elidedText(text, Qt::ElideRight, 360));
    else if (maxLines > 1)
        label->setMaximumHeight(metrics.lineSpacing() * maxLines + 1);
    return label;
}

QWidget* tintedDivider(const ThemeColor& color, qreal opacity)
{
    return new Hairline(&color, opacity);
}

QWidget* column(int spacing, int margin)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    return widget;
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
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
    layout->addWidget(new Hairline(nullptr, 0.5));

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(12, 12, 12, 12);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(content);
    layout->addWidget(body);
    return jexGlassCard(inner, 14);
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
