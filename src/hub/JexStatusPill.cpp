#include "hub/JexStatusPill.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"

#include <QHBoxLayout>

namespace {
constexpr int maximumTextWidth = 160;
} // namespace

JexStatusPill::JexStatusPill(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(8, 3, 8, 3);
    // A status from the shared tables may be any length: the pill ends it with an ellipsis past a word's width, so
    // a row or a card never widens for it.
    auto* label = new ClampedText(OutsideText::shown(text, OutsideText::wordUnits), AppFont::ui(10.5, QFont::Medium),
                                  QorvTheme::primary(), 1, content);
    label->setMaximumWidth(maximumTextWidth);
    label->setAccessibleName(label->text());
    row->addWidget(label);
    content->setMinimumHeight(22);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jexGlassPill(content));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
