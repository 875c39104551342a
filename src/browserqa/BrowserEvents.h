#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The problems the browser QA tool keeps of the page it drives: console errors and warnings (console calls and log
// entries share one list) and requests that failed or answered with HTTP 400 or more. Times are when the controller
// kept them, in UTC; the browser's own timestamps are not used. A page may log megabytes in one call: each text the
// page sends (a message, an address, a detail) is kept up to maxTextUnits UTF-16 code units, cut at a grapheme
// boundary and ended with "…".

struct BrowserConsoleEvent
{
    static constexpr qsizetype maxTextUnits = 8192;

    QUuid id;
    QDateTime capturedAt;
    QString level; // as received, in its received case ("error", "warning", "assert", "ERROR")
    QString text;
    QString url;
    int line = 0; // 0 when the entry carries none, and always for console calls

    bool operator==(const BrowserConsoleEvent&) const = default;
};

struct BrowserNetworkEvent
{
    QUuid id;
    QDateTime capturedAt;
    QString kind; // "failed" (the request did not complete) or "http" (an answer of 400 or more)
    QString url;
    QString detail; // the browser's error text, or the HTTP status text
    std::optional<int> statusCode; // only for "http"

    bool operator==(const BrowserNetworkEvent&) const = default;
};
