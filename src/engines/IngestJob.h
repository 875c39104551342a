#pragma once

#include "engines/EngineEvent.h"
#include "engines/MediaDownloadStatus.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One burst of an engine's data events (one read of its output) as the GUI thread hands it to the ingestion worker,
// with what only the GUI thread knows about it.
struct IngestJob
{
    struct AddressBookEntry
    {
        QString name;
        QByteArray image;
    };

    QUuid accountId;
    // The account's slug in conversation ids: the one recorded at its engine's start, else the account id.
    QString slug;
    // The channel code of contact ids.
    QString channel;
    // The account in the folder of address-book pictures: the recorded slug, else "x".
    QString photoAccount;
    QList<EngineEvent> events;
    // The address-book entries of the burst's phone events by phone number; a number without one has none.
    QHash<QString, AddressBookEntry> addressBook;
    // How many of the bursts handed over this job holds: the worker joins the bursts of an account that queued up.
    int bursts = 1;
};

// What a committed burst leaves for the GUI thread to do, in the order its events asked for it.
struct IngestOutcome
{
    struct Notification
    {
        QString contactId;
        QString name;
        QString channel;
        QString body;
    };

    struct MediaChange
    {
        QString messageId;
        // None when the entry goes.
        std::optional<MediaDownloadStatus> status;
    };

    QUuid accountId;
    // The bursts handed over that this outcome stands for.
    int bursts = 1;
    // Inbound messages counted for the first time, of contacts not muted; the open contact is left out when posted.
    QList<Notification> notifications;
    QList<MediaChange> mediaChanges;
    bool revisionChanged = false;
    bool draftsChanged = false;
};
