#include "ui/AccessibleNames.h"

#include "ui/FocusOutline.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace {
// The name given here, kept on the control: a new tooltip renames it, a name since set in code is left alone.
constexpr const char* derivedProperty = "accessibleNameDerived";

// Tooltips may be rich text; a screen reader wants the words.
QString plain(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText().simplified()
                                     : text.simplified();
}
} // namespace

void AccessibleNames::install()
{
    auto* app = QApplication::instance();
    if (!app || app->findChild<AccessibleNames*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new AccessibleNames(app));
    QAccessible::installFactory(&passiveButton);
}

QAccessibleInterface* AccessibleNames::passiveButton(const QString&, QObject* object)
{
    // A button that lets every click through only shows something (a chip, a tile, a glyph): it is read as what it
    // is, a picture with a name, not as a control the keyboard should stop at.
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button || !button->testAttribute(Qt::WA_TransparentForMouseEvents))
        return nullptr;
    const QString name = !button->accessibleName().isEmpty() ? button->accessibleName()
        : !button->text().isEmpty()                          ? button->text()
                                                             : plain(button->toolTip());
    return new QAccessibleWidget(button, QAccessible::StaticText, name);
}

QString AccessibleNames::derivedName(const QWidget* widget)
{
    QString placeholder;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // A button with a text is named by it already.
        if (!button->text().isEmpty())
            return {};
        if (isClearButton(widget))
            return QStringLiteral("Clear");
    } else if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        placeholder = line->placeholderText();
    } else if (const auto* plainEdit = qobject_cast<const QPlainTextEdit*>(widget)) {
        placeholder = plainEdit->placeholderText();
    } else if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) {
        placeholder = rich->placeholderText();
    } else if (!qobject_cast<const QComboBox*>(widget) && !qobject_cast<const QAbstractSpinBox*>(widget)
               && !qobject_cast<const QAbstractSlider*>(widget)) {
        return {};
    }
    return plain(placeholder.isEmpty() ? widget->toolTip() : placeholder);
}

bool AccessibleNames::isClearButton(const QWidget* widget)
{
    // The button a field shows for setClearButtonEnabled(); Qt names it nothing and keeps it out of the Tab order.
    return widget->inherits("QLineEditIconButton") && qobject_cast<const QLineEdit*>(widget->parentWidget());
}

void AccessibleNames::name(QWidget* widget)
{
    // A field's clear button is one more thing a keyboard user may want to press.
    // It comes right after its field, and Qt draws it without a ring.
    if (isClearButton(widget) && widget->focusPolicy() == Qt::NoFocus) {
        widget->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(widget->parentWidget(), widget);
        FocusOutline::attach(widget, -1);
    }
    const QString current = widget->accessibleName();
    if (!current.isEmpty() && current != widget->property(derivedProperty).toString())
        return;
    const QString derived = derivedName(widget);
    if (derived.isEmpty() || derived == current)
        return;
    widget->setAccessibleName(derived);
    widget->setProperty(derivedProperty, derived);
}

bool AccessibleNames::eventFilter(QObject* watched, QEvent* event)
{
    // Only these two event types cost more than a comparison, and they are rare.
    if ((event->type() == QEvent::Polish || event->type() == QEvent::ToolTipChange) && watched->isWidgetType())
        name(static_cast<QWidget*>(watched));
    return false;
}
