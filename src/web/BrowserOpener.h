#pragma once

class QUrl;

// Opens a page in the user's default browser. Returns at once and does not report whether the browser came up.
class BrowserOpener
{
public:
    virtual ~BrowserOpener() = default;
    virtual void open(const QUrl& url) = 0;
};
