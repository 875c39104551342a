#pragma once

#include "engines/WAStatus.h"

#include <QString>

#include <optional>

// The live state of one account's engine. An account without an entry counts as this default.
struct RuntimeState
{
    WAStatus status = WAStatus::Stopped;
    // The pairing code to show as a QR image.
    std::optional<QString> qr;
    std::optional<QString> userName;
    // Address of the engine's own MCP endpoint.
    std::optional<QString> mcpURL;
    QString lastLog;

    bool operator==(const RuntimeState&) const = default;
};
