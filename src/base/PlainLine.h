#pragma once

#include <QString>

// Text from outside (a title someone typed, a name from the database) made safe to show as one line: control
// characters become spaces, and the bidirectional formatting characters (embeddings, overrides, isolates and marks)
// are dropped, so the text can neither break its line nor reorder what it shows or what stands around it (an override
// before "evil" would show "live").
QString plainLine(const QString& text);
