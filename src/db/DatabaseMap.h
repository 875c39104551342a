#pragma once

#include "db/DatabaseFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// What the database file held, page by page, when this application last brought it up to date: a hash of every page,
// the file's size and times then, and how far into which round of the log the pages are (the frames copied into the
// file since the round began). Kept beside the file ("<file>-map") and brought up to date after every checkpoint this
// application runs, which are the only ones while it runs (DatabaseGuard holds the checkpoint lock). A start after a
// crash tells from it whether the file beside a log is the one the log was written for (LogProof): the file must hold,
// at every page the log does not write, what the map says.
//
// Written in place: the entries first, then the header, so that a crash between leaves entries no older than the
// header says; the header carries its own hash, so a header torn or changed by hand reads as no map at all, which
// costs a check of the file, never its log.
class DatabaseMap final
{
public:
    struct Header
    {
        int pageSize = 0;
        // The file when the map was last brought up to date.
        DatabaseFiles::Stamp stat;
        // The stat was taken so soon after the file last changed that a change within the same tick of the file
        // system's clock would not show in it: only the pages can tell.
        bool racy = false;
        // The entries hold the file's pages; not so for a map made for a log the user chose to apply, whose file is
        // read again once it opened.
        bool pagesKnown = true;
        // The round of the log the pages are brought up to: its salts, the checksum of its header (which also covers
        // its checkpoint sequence and page size), how many of its frames are in the pages and the checksum stored with
        // the last of those (the header's for none). Without a round (a clean quit), the map vouches for no log.
        bool hasRound = false;
        QByteArray salts;
        QByteArray roundChecksum;
        quint32 frames = 0;
        QByteArray frameChecksum;
        // The round was noted before its header was written, so before any commit of it could be on disk: only such a
        // round is read into the file at a start. A round another program began was seen only afterwards.
        bool notedAhead = false;
        // Every frame of the round is in the pages: the next round starts from them.
        bool whole = false;
        // Frames of the round after `cutFrames` may have been made from another file's pages: the file changed under
        // the application, and whether it was replaced was not told yet. A start reads the log in only up to there.
        bool cut = false;
        quint32 cutFrames = 0;
        // The furthest frame of the round a checkpoint may have copied into the pages (one that failed may have
        // written any of those it set out to copy, past `frames`): a log of the round shorter than that is an older
        // part of it, which the file no longer holds. Zero in maps written before it was noted.
        quint32 reached = 0;
    };

    Header header;
    // The hash of page n at n - 1.
    QList<quint64> pages;

    // "<file>-map".
    static QString fileFor(const QString& path);
    static quint64 hashPage(const char* bytes, qsizetype size);
    // None when there is no map, or it cannot be read whole.
    static std::optional<DatabaseMap> read(const QString& mapFile);
    // Writes the whole map aside, syncs it and renames it over `mapFile`.
    [[nodiscard]] bool save(const QString& mapFile) const;
    // Brings the map open as `fd` up to date in place: the entries of the pages given (and those past its old end),
    // then the header; with sync, waits for the disk. False (errno set) when a write or the sync failed: the map on
    // the disk may then be behind, never torn (the header goes last and carries its own hash), and never vouches for
    // a log shorter than the entries written may hold (the header on the disk notes `reached` before they go).
    [[nodiscard]] bool saveChanges(int fd, const QList<quint32>& changed, quint32 pagesBefore, bool sync) const;
    // Whether the log's committed frames continue the round the map noted ahead: the very round (salts and header),
    // holding at least the frames the pages hold, the last of them as noted, and every frame a checkpoint may have
    // copied into them. A map that noted no round, or noted one only after it began, vouches for no log.
    bool continuedBy(const DatabaseFiles::CommittedLog& log) const;
    // As continuedBy, for a log that may end before `reached`: a part of it that is read in up to where the map
    // trusts it.
    bool notesUpTo(const DatabaseFiles::CommittedLog& log) const;
    // The hash of a page that is all zeros, as a page past the file's end reads.
    static quint64 zeroPageHash(int pageSize);
};
