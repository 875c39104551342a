#pragma once

#include <QString>

// The one way to put a value into a command line that is typed into a shell. Quoting alone stops the shell's
// metacharacters, but control characters act before the shell parses anything: the terminal's line discipline and
// the shell's line editor read Ctrl+C, Ctrl+U, ESC, tab or a line feed as editing keys, so a title from the shared
// database could otherwise clear the quoted line and submit text of its own. They become spaces.
class ShellQuote final
{
public:
    ShellQuote() = delete;

    enum class LineFeeds { Replace, Keep };

    // The value with every control character (C0, DEL, C1) replaced by a space; with Keep, line feeds stay.
    static QString safeText(const QString& value, LineFeeds lineFeeds = LineFeeds::Replace);
    // The value as one single-quoted shell word ('it'"'"'s'), made safe first. With Keep, line feeds stay inside
    // the quotes: the shell reads on to the closing quote and the word holds them.
    static QString quote(const QString& value, LineFeeds lineFeeds = LineFeeds::Replace);
    // A command that prints `text` exactly as safeText(text, Keep) has it: printf with a fixed format, so "%" and
    // "\" in the text are printed, not read as directives.
    static QString printCommand(const QString& text);
};
