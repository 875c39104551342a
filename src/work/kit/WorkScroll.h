#pragma once

class QGridLayout;
class QScrollArea;
class QWidget;

// Makes `area` one of the console's vertical scroll views (no frame, no horizontal bar, the surface behind showing
// through) around `content`, or a new content widget, which it returns for the caller to lay out. The content always
// takes the viewport's width: a row wider than that (a badge never cuts its text) is cut at the edge on its own,
// instead of widening every row of the view past the edge with it.
QWidget* workScrollContent(QScrollArea* area, QWidget* content = nullptr);
// Two equal columns on `content`, 14 px from its edges and 10 px apart, as the queue surfaces lay out their cards.
QGridLayout* workTwoColumnGrid(QWidget* content);
