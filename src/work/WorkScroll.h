#pragma once

class QGridLayout;
class QScrollArea;
class QWidget;

// Makes `area` one of the console's vertical scroll views (no frame, no horizontal bar, the surface behind showing
// through) around a new content widget, which it returns for the caller to lay out.
QWidget* workScrollContent(QScrollArea* area);
// Two equal columns on `content`, 14 px from its edges and 10 px apart, as the queue surfaces lay out their cards.
QGridLayout* workTwoColumnGrid(QWidget* content);
