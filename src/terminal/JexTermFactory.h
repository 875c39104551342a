#pragma once

#include "platform/PtyProcess.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class LocalProcessTerminal;
class TerminalTranscriptBuffer;

// How every embedded shell starts: the user's login shell as a login, interactive shell, in the start folder the
// caller names (or the default one), with TERM=xterm-256color.
class JexTermFactory final
{
public:
    JexTermFactory() = delete;

    // Overrides the shell (tests and benchmarks start /bin/sh or bash through it).
    static constexpr const char* shellVariable = "PAVONET_TERMINAL_SHELL";

    // The folder to start in: the given path when it names an existing folder ("~" and "~/..." expanded; other
    // paths, relative ones too, as they stand); else the home folder's "qorv" when anything exists there; else the
    // home folder.
    static QString resolvedDirectory(const std::optional<QString>& path);
    // $PAVONET_TERMINAL_SHELL when set, else the user's login shell from the password database, else /bin/bash.
    static QString shellProgram();
    // The application's environment with TERM=xterm-256color and, when LANG is missing, a UTF-8 LANG that is
    // installed (en_US.UTF-8, else C.UTF-8).
    static QStringList shellEnvironment();
    static PtyProcess::Launch shellLaunch(const std::optional<QString>& currentDirectory);
    // A terminal with its shell started (a failure to start is logged; the terminal then stays empty).
    static std::unique_ptr<LocalProcessTerminal> makeTerminal(const std::optional<QString>& currentDirectory,
                                                              TerminalTranscriptBuffer* transcript);
};
