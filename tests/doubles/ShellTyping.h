#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class LocalProcessTerminal;

// Types `line` into an interactive shell on a pty, as the screens do, and gives what the shell printed between two
// markers (the markers are printed in two pieces, so the echo of the typed line never holds them). The shell runs in
// `home` with a bare environment; "start failed" or "no answer: ..." when it does not get that far.
QByteArray typedIntoShell(const QString& program, const QStringList& arguments, const QString& line,
                          const QString& home);

// The shells a test types into that this machine has, each with the arguments that start it interactive without
// the user's start-up files: sh and bash always, zsh when installed.
QList<std::pair<QString, QStringList>> interactiveShells();

// Types `keys` into `terminal` as a person does: one key at a time, each sent once the one before came back (the
// cursor moved). False when a key's echo did not come.
bool typeLikeAPerson(LocalProcessTerminal& terminal, const QString& keys);
