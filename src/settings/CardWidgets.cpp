#include "settings/CardWidgets.h"

#include "settings/SettingsCard.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/FocusOutline.h"
#include "ui/QorvTheme.h"
#include "ui/ThemeTint.h"
#include "ui/WrappingLabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ThemeColor CardWidgets::tintColor(SettingsCardHead::Tint tint)
{
    switch (tint) {
    case SettingsCardHead::Tint::Primary:
        return QorvTheme::primary();
    case SettingsCardHead::Tint::Muted:
        return QorvTheme::muted();
    case SettingsCardHead::Tint::Warning:
        return systemOrange();
    case SettingsCardHead::Tint::Success:
        return successGreen();
    }
    return QorvTheme::primary();
}

SettingsCard* CardWidgets::card(const SettingsCardHead& head, QWidget* content, QWidget* parent)
{
    return new SettingsCard(head.icon, tintColor(head.tint), head.title, head.subtitle, content, parent);
}

QWidget* CardWidgets::column(int spacing, int verticalInset, QVBoxLayout** layout)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, verticalInset, 0, verticalInset);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop);
    *layout = column;
    return content;
}

void CardWidgets::setHead(SettingsCard* card, const SettingsCardHead& head)
{
    card->setHead(head.icon, tintColor(head.tint), head.title, head.subtitle);
}

QPushButton* CardWidgets::filledButton(const QString& text, QWidget* parent, int radius)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    makeFilled(button, radius);
    return button;
}

QPushButton* CardWidgets::plainButton(const QString& text, const ThemeColor& color, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    makePlain(button, color);
    return button;
}

void CardWidgets::makeFilled(QPushButton* button, int radius)
{
    button->setFlat(false);
    button->setFont(AppFont::ui(12, QFont::Medium));
    ThemeTint::setStyleSheet(button, [radius](Appearance appearance) {
        // Disabled, the title keeps a readable contrast: white on the dark appearance's light grey did not. The sheet
        // draws no mark of the focus ("outline"): a border at the edge was lost on the white card, and the base
        // style's dotted box hardly showed.
        return QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: %2px; "
                              "padding: 5px 10px; font-weight: 500; outline: none; }"
                              "QPushButton:disabled { color: %3; background: %4; }")
            .arg(QorvTheme::primaryBtn().resolve(appearance).name())
            .arg(radius)
            .arg(QorvTheme::muted().resolve(appearance).name(), QorvTheme::panelSecondary().resolve(appearance).name());
    });
    // The ring the other filled buttons show where Tab went: white, inside the fill.
    FocusOutline::attach(button, radius - 1, QorvTheme::primaryBtn());
}

void CardWidgets::makePlain(QPushButton* button, const ThemeColor& color)
{
    button->setFlat(true);
    button->setFont(AppFont::ui(11.5, QFont::Medium));
    ThemeTint::setStyleSheet(button, [color](Appearance appearance) {
        return QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 6px; font-weight: 500; "
                              "outline: none; }")
            .arg(color.resolve(appearance).name());
    });
    FocusOutline::attach(button, 6);
}

QLabel* CardWidgets::label(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent)
{
    // Wrapped card texts break inside a long path or error too, so no text widens its card.
    auto* label = new WrappingLabel(text, parent);
    label->setFont(font);
    ThemeTint::setColor(label, QPalette::WindowText, color);
    return label;
}

QWidget* CardWidgets::mutedNote(const std::optional<QString>& text, QWidget* parent)
{
    if (!text)
        return nullptr;
    QLabel* note = label(*text, AppFont::ui(11.5), QorvTheme::muted(), parent);
    note->setWordWrap(true);
    return note;
}

QWidget* CardWidgets::withDivider(QWidget* row, QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(row->objectName());
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    row->setParent(block);
    column->addWidget(row);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, block));
    return block;
}

QLabel* CardWidgets::clippedLabel(const QString& text, const QFont& font, const ThemeColor& color, int lines,
                                  QWidget* parent)
{
    QLabel* clipped = label(text, font, color, parent);
    clipped->setWordWrap(true);
    clipped->setMaximumHeight(QFontMetrics(font).lineSpacing() * lines + 2);
    clipped->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return clipped;
}

QWidget* CardWidgets::spinner(QWidget* parent)
{
    // A busy bar stands in for the platform's small spinning wheel.
    auto* busy = new QProgressBar(parent);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(36, 6);
    busy->setObjectName(QStringLiteral("busyIndicator"));
    return busy;
}
