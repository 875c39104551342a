#pragma once

#include "web/BrowserOpener.h"

// The desktop's default browser, through xdg-open.
class DesktopBrowserOpener final : public BrowserOpener
{
public:
    bool open(const QUrl& url) override;
};
