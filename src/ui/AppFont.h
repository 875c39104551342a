#pragma once

#include <QFont>

// Fonts of the interface. Sizes are device-independent pixels and fixed: texts do not follow the desktop's text
// size setting, so every screen keeps the proportions it was laid out with.
class AppFont final
{
public:
    AppFont() = delete;

    // The interface family (Inter).
    static QFont ui(qreal size, QFont::Weight weight = QFont::Normal);
    // The serif design, for the few display titles that ask for it.
    static QFont serif(qreal size, QFont::Weight weight = QFont::Normal);
    // The system's monospaced family, for label columns, counts and terminal lines.
    static QFont mono(qreal size, QFont::Weight weight = QFont::Normal);
    static QString uiFamily();
};
