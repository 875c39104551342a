#pragma once

#include "platform/ContactsBackend.h"

#include <QByteArray>
#include <QList>

// A small reader of vCard 2.1, 3.0 and 4.0 text: folded lines, escapes, groups, quoted-printable values and
// photos inline as base64 or as a data: URI. It keeps FN, N, ORG, TEL, EMAIL and the first PHOTO of each card and
// skips every other property; photos given as links are skipped too.
class VCardReader final
{
public:
    VCardReader() = delete;

    // The cards of every BEGIN:VCARD ... END:VCARD block, in order; a block that never ends is dropped.
    static QList<ContactCard> parse(const QByteArray& data);
};
