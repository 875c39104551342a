#pragma once

#include "platform/Clipboard.h"

// A clipboard in memory that counts its changes like the desktop's.
class FakeClipboard final : public Clipboard
{
public:
    Contents held;
    quint64 changes = 0;

    Contents contents() const override { return held; }
    void setText(const QString& text) override
    {
        held = { { QStringLiteral("text/plain"), text.toUtf8() } };
        ++changes;
    }
    void restore(const Contents& contents) override
    {
        held = contents;
        ++changes;
    }
    quint64 changeCount() const override { return changes; }
    // The plain text it holds, for checks.
    QString text() const
    {
        for (const auto& [format, bytes] : held) {
            if (format == QLatin1String("text/plain"))
                return QString::fromUtf8(bytes);
        }
        return {};
    }
};
