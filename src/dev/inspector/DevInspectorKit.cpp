#include "dev/inspector/DevInspectorKit.h"

#include "base/OutsideText.h"
#include "dev/kit/DevButton.h"
#include "dev/kit/DevSurface.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace DevInspectorKitParts {
constexpr unsigned brickRed = 0x9F3B35;
// The card's brick red as text: on the dark panel it read 2.4:1, so dark draws a lighter red.
constexpr ThemeColor warningInk { 0xFF6961, brickRed };

QVBoxLayout* column(QWidget* widget, int margin, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}
} // namespace DevInspectorKitParts

using namespace DevInspectorKitParts;

QWidget* DevInspectorKit::section(const QString& title, QWidget* content, QWidget* parent)
{
    auto* section = new QWidget(parent);
    QVBoxLayout* layout = column(section, 0, 8);
    layout->addWidget(
        new TextLabel(title.toUpper(), AppFont::ui(10.5, QFont::DemiBold), TextLabel::Tone::Muted, section));
    auto* card = new DevSurface(QorvTheme::panelSecondary(), 1, QorvTheme::border(), 1, section);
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
    auto* text = new ClampedText(value, AppFont::ui(11.5), QorvTheme::foreground(), 2, row);
    text->setToolTip(value.size() > 60 ? OutsideText::tooltipLines(OutsideText::shown(value)) : QString());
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
    auto* card = new DevSurface(QorvTheme::panel(), 1, QorvTheme::border(), 1, parent, 6);
    card->setFixedHeight(28);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(7, 0, 7, 0);
    row->addWidget(new TextLabel(label, AppFont::ui(11), TextLabel::Tone::Muted, card));
    row->addStretch(1);
    row->addWidget(new TextLabel(keys, AppFont::mono(10.5), TextLabel::Tone::Foreground, card));
    return card;
}

QWidget* DevInspectorKit::warningText(const QString& note, QWidget* parent)
{
    const ThemeColor red = ThemeColor::fixed(brickRed);
    auto* card = new DevSurface(red, 0.08, red, 0.25, parent);
    auto* text = new QLabel(note, card);
    text->setFont(AppFont::ui(11.3));
    text->setWordWrap(true);
    ThemeTint::setColor(text, QPalette::WindowText, warningInk);
    column(card, 10, 0)->addWidget(text);
    return card;
}
