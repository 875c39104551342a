#pragma once

class GlassFrame;
class QVBoxLayout;
class QWidget;

// A panel of the Ops screens: a glass card (radius 14) whose rows, stacked without spacing, go into `rows`.
GlassFrame* opsCard(QWidget* parent, QVBoxLayout*& rows);
