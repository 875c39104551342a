#pragma once

#include <QList>

class QWidget;

// The Tab order of a part of a screen that is built again while the screen stays: rows that follow the data, the
// page of a tab. Qt puts a widget made after its window at the end of the window's Tab order, so Tab reached such a
// part after everything else on the screen, wherever it shows.
class FocusChain final
{
public:
    FocusChain() = delete;

    // Puts the Tab stops inside `holder` right after it when it is a stop itself, else right after the last stop
    // before it: first those in place already, then those made since, each in the order Tab met them. `holder`
    // stands where its content shows since the screen was built: call this after rows or a page in it were made.
    static void keepInPlace(QWidget* holder);
    // The last Tab stop shown before `holder` and outside it, by the layouts it stands in (hidden widgets, and the
    // pages of a stack that are not shown, have none); null when none comes before it in its window.
    static QWidget* lastStopBefore(QWidget* holder);
    // The Tab stops of `part`: itself when it is one, then those inside it in the order Tab meets them.
    static QList<QWidget*> stopsIn(QWidget* part);
    // Makes Tab go from `before` through `stops` in their order; gives the last one (`before` for none).
    static QWidget* chainAfter(QWidget* before, const QList<QWidget*>& stops);
    // Makes Tab go through the stops inside `holder` in the order its layout shows them, right after the last stop
    // before it: rows moved in a layout or made since keep their place in Tab's order too. One walk along the
    // window's chain.
    static void followLayout(QWidget* holder);
};
