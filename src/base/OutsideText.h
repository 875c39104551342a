#pragma once

#include <QString>

// Text the application did not write (a message, a title, a task, a status, a console line) as a label shows it: a
// bounded prefix, cut at a grapheme boundary and ended with an ellipsis. A label lays out all the text it holds at
// every layout pass, so one value of megabytes would stall the window; the stored value keeps its whole text.
class OutsideText final
{
public:
    OutsideText() = delete;

    // What a label of a few lines shows at most, in UTF-16 code units (a grapheme may carry any number of marks).
    static constexpr qsizetype shownUnits = 2000;
    // What a one-word place (a status pill, a name on a button) shows at most.
    static constexpr qsizetype wordUnits = 200;

    // `text` whole when it has at most `units` code units, else its bounded prefix followed by "…".
    static QString shown(const QString& text, qsizetype units = shownUnits);
    // What shown() gives, made safe to show as one line (a title someone typed, a name from the database): control
    // characters become spaces, and the bidirectional formatting characters (embeddings, overrides, isolates and
    // marks) are dropped, so the text can neither break its line nor reorder what it shows or what stands around it
    // (an override before "evil" would show "live").
    static QString line(const QString& text, qsizetype units = shownUnits);
    // A tooltip's text broken into lines of at most `columns` code units, at the last blank where a line has one and
    // anywhere but inside a surrogate pair where it has none: a tooltip does not wrap, and a name without spaces
    // would run off the screen. Existing line breaks stay.
    static QString tooltipLines(const QString& text, qsizetype columns = 80);
};
