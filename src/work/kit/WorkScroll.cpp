#include "work/kit/WorkScroll.h"

#include <QGridLayout>
#include <QScrollArea>

QWidget* workScrollContent(QScrollArea* area, QWidget* content)
{
    area->setWidgetResizable(true);
    // Tab goes to the view's controls, and the view scrolls to the one it reaches; the area itself would be one
    // more stop that shows and says nothing.
    area->setFocusPolicy(Qt::NoFocus);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!content) {
        content = new QWidget;
        content->setAutoFillBackground(false);
    }
    // Ignored: the scroll area no longer widens the content to its layout's minimum width.
    content->setSizePolicy(QSizePolicy::Ignored, content->sizePolicy().verticalPolicy());
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    return content;
}

QGridLayout* workTwoColumnGrid(QWidget* content)
{
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(14, 14, 14, 14);
    grid->setSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}
