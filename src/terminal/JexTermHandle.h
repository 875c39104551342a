#pragma once

#include <QPointer>

class LocalProcessTerminal;

// The weak handle through which a screen types into an embedded terminal: `term` points at the live terminal while
// one exists and is empty before it was built and once it is gone.
struct JexTermHandle
{
    QPointer<LocalProcessTerminal> term;
};
