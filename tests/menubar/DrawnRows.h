#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// The drawings of a tab's rows named `name`, in order. A kept row takes its drawing's name, so the drawing is the
// widget of that name inside another of that name; a row drawn again has a new drawing, a row kept has the same one.
inline QList<QPointer<QWidget>> drawnRows(const QWidget* tab, const QString& name)
{
    QList<QPointer<QWidget>> rows;
    for (QWidget* widget : tab->findChildren<QWidget*>(name)) {
        if (widget->parentWidget() && widget->parentWidget()->objectName() == name)
            rows << widget;
    }
    return rows;
}

// Those of them that show when the tab does.
inline qsizetype shownRows(const QWidget* tab, const QString& name)
{
    qsizetype shown = 0;
    for (const QPointer<QWidget>& row : drawnRows(tab, name))
        shown += row->isVisibleTo(tab) ? 1 : 0;
    return shown;
}
