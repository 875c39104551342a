#include "work/kit/WorkScroll.h"

#include <QGridLayout>
#include <QScrollArea>

QWidget* workScrollContent(QScrollArea* area, QWidget* content)
{
    area->setWidgetResizable(true);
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
