#pragma once

#include "BenchSmoke.h"

#include <QString>

// A generated database of the size a long-used install reaches: contacts, conversations across the ten channels and
// messages with a few very busy conversations. Generated once per file and kept, so repeated runs start at once.
struct InboxBenchData
{
    int contacts = BenchSmoke::scaled(10'000);
    int conversations = BenchSmoke::scaled(20'000);
    int messages = BenchSmoke::scaled(1'000'000);

    // The file a user has after some months: a fifth of the messages over the same contacts and conversations.
    static InboxBenchData medium()
    {
        InboxBenchData data;
        data.messages = BenchSmoke::scaled(200'000);
        return data;
    }

    // The contact with the most messages, for the thread benchmark.
    static QString busyContactId() { return QStringLiteral("ct:WHATSAPP:bench-0"); }
    // A word that occurs in about one message in a thousand, for the search benchmark.
    static QString rareWord() { return QStringLiteral("quokka"); }

    // Creates the file (schema and rows) unless it already holds the generated rows. False on failure.
    bool ensure(const QString& path) const;
};
