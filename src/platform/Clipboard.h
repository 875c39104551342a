#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The desktop's clipboard for plain text, with a way to put back everything it held before. The GUI thread only.
class Clipboard
{
public:
    // Every format the clipboard held, in its order, with its bytes; empty when it held nothing.
    using Contents = QList<std::pair<QString, QByteArray>>;

    virtual ~Clipboard() = default;

    virtual Contents contents() const = 0;
    virtual void setText(const QString& text) = 0;
    // Puts saved contents back; empty contents clear the clipboard.
    virtual void restore(const Contents& contents) = 0;
    // Counts every change of the clipboard, ours and other applications', so a caller can tell whether anyone
    // touched it since it last looked.
    virtual quint64 changeCount() const = 0;
};
