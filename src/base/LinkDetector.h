#pragma once

#include <QList>
#include <QUrl>

class QString;

// Finds links in free text, in order of occurrence: URLs written with a scheme ("https://...", "zoommtg://..."),
// e-mail addresses (as "mailto:" links, which have no host) and bare host names ("zoom.us/j/1"), which come back as
// http links. Punctuation that ends a sentence is not part of a link.
class LinkDetector final
{
public:
    struct Link
    {
        QUrl url;
        // Written without a scheme: "zoom.us/j/1", but also a file name such as "plan.docx".
        bool bareHost = false;
    };

    LinkDetector() = delete;

    static QList<Link> links(const QString& text);
};
