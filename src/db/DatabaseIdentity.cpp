#include "db/DatabaseIdentity.h"

#include <QFileInfo>

#include <utility>

namespace {
// The newest of the frames at or before `last`; 0 for none.
quint32 newestUpTo(const QList<quint32>& frames, quint32 last)
{
    for (auto frame = frames.crbegin(); frame != frames.crend(); ++frame) {
        if (*frame <= last)
            return *frame;
    }
    return 0;
}

bool sameCopying(const DatabaseFiles::LogIndex& a, const DatabaseFiles::LogIndex& b)
{
    return a.salts == b.salts && a.copied == b.copied && a.copying == b.copying;
}
} // namespace

DatabaseIdentity::DatabaseIdentity(QString path)
    : m_path(std::move(path))
{
}

bool DatabaseIdentity::stillOurs(const Access& access)
{
    if (!access.logged)
        return headerStillOurs(access);
    const uchar* firstRegion = access.indexRegion(0);
    const std::optional<DatabaseFiles::LogIndex> index
        = firstRegion ? DatabaseFiles::logIndex(firstRegion) : std::nullopt;
    if (!index)
        return true;
    // The file after the index: a checkpoint that writes after this stat has changed the index by the next look.
    const std::optional<DatabaseFiles::Stamp> stat = DatabaseFiles::statOf(m_path);
    // A path with no file: SQLite tells that the file moved.
    if (!stat)
        return true;
    const std::optional<QList<quint32>> frames = firstPageFrames(access, *index);
    if (!frames)
        return true;
    if (!m_known || DatabaseFiles::sameStat(*stat, m_stamp)) {
        if (!m_known) {
            m_firstPage = access.readFile(0, index->pageSize);
            if (m_firstPage.isEmpty())
                return true;
            m_stamp = *stat;
            m_known = true;
        }
        adopt(access, *index, *frames);
        return true;
    }

    const bool newRound = index->salts != m_index.salts;
    if (!newRound && sameCopying(*index, m_index) && index->copying == index->copied)
        return false;
    const QByteArray page = access.readFile(0, index->pageSize);
    const uchar* again = access.indexRegion(0);
    const std::optional<DatabaseFiles::LogIndex> after = again ? DatabaseFiles::logIndex(again) : std::nullopt;
    if (page.isEmpty() || !after || !sameCopying(*after, *index))
        return true;
    // What the checkpoints since the last look may have left; one still writing may not have reached the first page.
    QList<QByteArray> left { m_firstPage };
    if (newRound && !m_newestLogged.isEmpty())
        left << m_newestLogged;
    const quint32 copiedFrame = newestUpTo(*frames, index->copied);
    for (const quint32 frame : { copiedFrame, newestUpTo(*frames, index->copying) }) {
        if (frame == 0)
            continue;
        const std::optional<QByteArray> logged = loggedFirstPage(access, *index, frame);
        if (!logged)
            return true;
        left << *logged;
    }
    bool ours = left.contains(page);
    if (!ours && newRound && copiedFrame == 0 && index->commits - m_index.commits != commitsInRound(access, *index)) {
        // Commits this process never saw went into the last round before it ended (another program's, after the
        // last look) and may have left a first page it never saw; they could only move its header on.
        const std::optional<DatabaseFiles::Stamp> before
            = DatabaseFiles::headerStamp(m_newestLogged.isEmpty() ? m_firstPage : m_newestLogged);
        const std::optional<DatabaseFiles::Stamp> now = DatabaseFiles::headerStamp(page);
        ours = before && now && DatabaseFiles::canFollow(*before, *now);
    }
    if (!ours)
        return false;
    m_firstPage = page;
    m_stamp = *stat;
    adopt(access, *index, *frames);
    return true;
}

std::optional<QList<quint32>> DatabaseIdentity::firstPageFrames(const Access& access,
                                                                const DatabaseFiles::LogIndex& index) const
{
    QList<quint32> frames;
    quint32 from = 1;
    if (m_known && index.salts == m_index.salts && index.frames >= m_index.frames) {
        frames = m_firstPageFrames;
        from = m_index.frames + 1;
    }
    int mapped = -1;
    const uchar* region = nullptr;
    for (quint32 frame = from; frame <= index.frames; ++frame) {
        const auto [number, offset] = DatabaseFiles::framePageEntry(frame);
        if (number != mapped) {
            region = access.indexRegion(number);
            mapped = number;
        }
        if (!region)
            return std::nullopt;
        if (DatabaseFiles::indexedPage(region, offset) == 1)
            frames << frame;
    }
    // A writer that started the log again meanwhile wrote over these entries.
    const uchar* first = access.indexRegion(0);
    const std::optional<DatabaseFiles::LogIndex> now = first ? DatabaseFiles::logIndex(first) : std::nullopt;
    if (!now || now->salts != index.salts)
        return std::nullopt;
    return frames;
}

std::optional<QByteArray> DatabaseIdentity::loggedFirstPage(const Access& access, const DatabaseFiles::LogIndex& index,
                                                            quint32 frame) const
{
    return DatabaseFiles::framePage(access.readLog(DatabaseFiles::frameOffset(frame, index.pageSize),
                                                   DatabaseFiles::frameHeaderSize + index.pageSize),
                                    index.salts, 1);
}

std::optional<quint32> DatabaseIdentity::commitsInRound(const Access& access,
                                                        const DatabaseFiles::LogIndex& index) const
{
    quint32 commits = 0;
    for (quint32 frame = 1; frame <= index.frames; ++frame) {
        const std::optional<bool> commit = DatabaseFiles::frameCommits(
            access.readLog(DatabaseFiles::frameOffset(frame, index.pageSize), DatabaseFiles::frameHeaderSize),
            index.salts);
        if (!commit)
            return std::nullopt;
        commits += *commit ? 1 : 0;
    }
    return commits;
}

void DatabaseIdentity::adopt(const Access& access, const DatabaseFiles::LogIndex& index, const QList<quint32>& frames)
{
    // Read while the round's frames are still in the log: a round that starts after it writes over them.
    const quint32 newest = frames.isEmpty() ? 0 : frames.last();
    const quint32 newestBefore = m_firstPageFrames.isEmpty() ? 0 : m_firstPageFrames.last();
    if (index.salts != m_index.salts || newest != newestBefore) {
        const std::optional<QByteArray> page = newest == 0 ? QByteArray() : loggedFirstPage(access, index, newest);
        if (!page)
            return;
        m_newestLogged = *page;
    }
    m_index = index;
    m_firstPageFrames = frames;
    if (m_index.salts != m_notedSalts) {
        // Read again: a checkpoint within the tick of the file's time since m_firstPage was read leaves the same stat.
        // One that writes meanwhile leaves a first page the round committed, which the next start accepts as well.
        const QByteArray page = access.readFile(0, index.pageSize);
        if (page.isEmpty())
            return;
        DatabaseFiles::noteLogRound(m_path, m_index.salts, page);
        m_notedSalts = m_index.salts;
    }
}

bool DatabaseIdentity::headerStillOurs(const Access& access)
{
    if (m_known && DatabaseFiles::unchangedSince(m_path, m_stamp))
        return true;
    const std::optional<DatabaseFiles::Stamp> now
        = DatabaseFiles::stamp(m_path, access.readFile(0, DatabaseFiles::headerSize));
    // A file at the path without a database header (one being copied in, emptied first) is not ours; one that never
    // had one leaves nothing to compare with.
    if (!now)
        return !m_known || !QFileInfo::exists(m_path);
    if (m_known
        && (now->device != m_stamp.device || now->inode != m_stamp.inode || !DatabaseFiles::canFollow(m_stamp, *now)))
        return false;
    m_stamp = *now;
    m_known = true;
    return true;
}
