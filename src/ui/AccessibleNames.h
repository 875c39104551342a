#pragma once

#include <QObject>

class QAccessibleInterface;
class QWidget;

// Gives a control without a name of its own the one a screen reader should say: an icon button or a picker its
// tooltip, a text field its placeholder (else its tooltip), a field's clear button "Clear" (and a place in the Tab
// order). Installed once on the application, it names each control as it is first shown and follows later tooltip
// changes of the names it gave; a name set in code always wins. A button that lets clicks through is read as a
// named picture. GUI thread only.
class AccessibleNames final : public QObject
{
    Q_OBJECT

public:
    static void install();
    // The name the control gets from its tooltip or placeholder, when it has none of its own; empty for none.
    static QString derivedName(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    static void name(QWidget* widget);
    static bool isClearButton(const QWidget* widget);
    static QAccessibleInterface* passiveButton(const QString& className, QObject* object);
};
