#pragma once

class QUrl;

// Opens a page in the user's default browser. Returns at once: false when the desktop found no program to hand the
// address to, true once one took it (whether the page then loads is not known).
class BrowserOpener
{
public:
    virtual ~BrowserOpener() = default;
    virtual bool open(const QUrl& url) = 0;
};
