#include "dev/DevInspectorKit.h"

#include "dev/DevButton.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace DevInspectorKitParts {
constexpr unsigned brickRed = 0x9F3B35;

// A rounded rectangle behind its layout's content: a fill and a 1 px outline, each at an opacity.
class Card final : public QWidget
{
public:
    Card(ThemeColor fill, qreal fillOpacity, ThemeColor stroke, qreal strokeOpacity, qreal radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_fillOpacity(fillOpacity)
        , m_stroke(stroke)
        , m_strokeOpacity(strokeOpacity)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        painter.setBrush(withOpacity(m_fill.resolve(appearance), m_fillOpacity));
        painter.setPen(QPen(withOpacity(m_stroke.resolve(appearance), m_strokeOpacity), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    ThemeColor m_fill;
    qreal m_fillOpacity;
    ThemeColor m_stroke;
    qreal m_strokeOpacity;
    qreal m_radius;
};

QVBoxLayout* column(QWidget* widget, int margin, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

void setColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
} // namespace DevInspectorKitParts

using namespace DevInspectorKitParts;

QWidget* DevInspectorKit::section(const QString& title, QWidget* content, QWidget* parent)
{
    auto* section = new QWidget(parent);
    QVBoxLayout* layout = column(section, 0, 8);
    layout->addWidget(new TextLabel(title.toUpper(), AppFont::ui(10.5, QFont::DemiBold), TextLabel::Tone::Muted,
                                    section));
    auto* card = new Card(QorvTheme::panelSecondary(), 1, QorvTheme::border(), 1, 7, section);
    column(card, 10, 0)->addWidget(content);
    layout->addWidget(card);
    return section;
}

QWidget* DevInspectorKit::rows(QWidget* parent)
{
    auto* rows = new QWidget(parent);
    column(rows, 0, 0);
    return rows;
}

QWidget* DevInspectorKit::keyValue(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    QVBoxLayout* layout = column(row, 0, 2);
    layout->setContentsMargins(0, 5, 0, 5);
    auto* key = new TextLabel(label, AppFont::ui(10.5, QFont::Medium), TextLabel::Tone::Muted, row);
    key->setWordWrap(true);
    layout->addWidget(key);
    // At most two lines: the label is as high as two lines and wraps anywhere, so a long path is cut, not widened.
    auto* text = new TextLabel(value, AppFont::ui(11.5), TextLabel::Tone::Foreground, row);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMaximumHeight(2 * QFontMetrics(text->font()).lineSpacing());
    text->setToolTip(value.size() > 60 ? value.left(2000) : QString());
    layout->addWidget(text);
    return row;
}

DevButton* DevInspectorKit::quickAction(const QString& title, QWidget* parent)
{
    DevLook look;
    look.font = AppFont::ui(11.5, QFont::DemiBold);
    look.content = QorvTheme::foreground();
    look.fill = QorvTheme::panel();
    look.stroke = QorvTheme::border();
    look.radius = 6;
    look.height = 32;
    auto* button = new DevButton(look, parent);
    button->setText(title);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumWidth(10);
    return button;
}

QWidget* DevInspectorKit::shortcut(const QString& label, const QString& keys, QWidget* parent)
{
    auto* card = new Card(QorvTheme::panel(), 1, QorvTheme::border(), 1, 6, parent);
    card->setFixedHeight(28);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(7, 0, 7, 0);
    row->addWidget(new TextLabel(label, AppFont::ui(11), TextLabel::Tone::Muted, card));
    row->addStretch(1);
    row->addWidget(new TextLabel(keys, AppFont::mono(10.5), TextLabel::Tone::Foreground, card));
    return card;
}

QWidget* DevInspectorKit::emptyText(const QString& text, QWidget* parent)
{
    auto* line = new TextLabel(text, AppFont::ui(11.5), TextLabel::Tone::Muted, parent);
    line->setWordWrap(true);
    line->setContentsMargins(0, 4, 0, 4);
    return line;
}

QWidget* DevInspectorKit::signalTile(const QString& label, const QString& value, QWidget* parent)
{
    auto* card = new Card(QorvTheme::panelSecondary(), 1, QorvTheme::border(), 1, 7, parent);
    QVBoxLayout* layout = column(card, 9, 3);
    layout->addWidget(new TextLabel(label, AppFont::ui(10.5, QFont::Medium), TextLabel::Tone::Muted, card));
    auto* figure = new TextLabel(value, AppFont::ui(12.5, QFont::DemiBold), TextLabel::Tone::Foreground, card);
    // One line: a long value is cut at the tile's edge instead of widening the grid.
    figure->setMinimumWidth(10);
    figure->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    figure->setToolTip(value);
    layout->addWidget(figure);
    card->setMinimumWidth(10);
    return card;
}

QWidget* DevInspectorKit::warningText(const QString& note, QWidget* parent)
{
    const ThemeColor red = ThemeColor::fixed(brickRed);
    auto* card = new Card(red, 0.08, red, 0.25, 7, parent);
    auto* text = new QLabel(note, card);
    text->setFont(AppFont::ui(11.3));
    text->setWordWrap(true);
    setColor(text, QColor::fromRgb(brickRed));
    column(card, 10, 0)->addWidget(text);
    return card;
}
