#include "db/DatabaseIdentity.h"

#include <QFileInfo>

#include <ctime>
#include <utility>

namespace {
// Pages a look reads: the first, and those of the newest frames of the round and of the round before it.
constexpr int maxWitnesses = 16;
constexpr int witnessesPerRound = 8;
// Frames of the newest pages looked through for witnesses.
constexpr quint32 newestFramesLooked = 4096;
// Copies of one witness page that checkpoints since the last look may have left; with more, the page tells nothing.
constexpr int maxVersions = 32;
// Frame headers read to count a new round's commits; a longer round counts as one this process could not follow.
constexpr quint32 maxCountedFrames = 256;
// Index entries read in one look: a round of the log this long holds gigabytes.
constexpr quint32 maxWalkedFrames = 1u << 20;
// A file written this shortly before its stat was taken may be written again within the same tick of its time, which
// the stat would not show (file systems keep times in ticks of a few milliseconds to two seconds).
constexpr qint64 racyNs = 2'000'000'000;

qint64 realtimeNs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::optional<DatabaseFiles::LogIndex> indexOf(const DatabaseIdentity::Access& access)
{
    const uchar* first = access.indexRegion(0);
    return first ? DatabaseFiles::logIndex(first) : std::nullopt;
}
} // namespace

QList<quint32> DatabaseIdentity::Round::framesOf(quint32 page, quint32 after, quint32 upTo) const
{
    QList<quint32> frames;
    for (quint32 frame = after + 1; frame <= std::min<quint32>(upTo, pages.size()); ++frame) {
        if (pages[frame - 1] == page)
            frames << frame;
    }
    return frames;
}

quint32 DatabaseIdentity::Round::newestFrameOf(quint32 page) const
{
    for (quint32 frame = pages.size(); frame > 0; --frame) {
        if (pages[frame - 1] == page)
            return frame;
    }
    return 0;
}

QList<quint32> DatabaseIdentity::Round::newestPages(quint32 upTo, int count) const
{
    QList<quint32> newest;
    const quint32 last = std::min<quint32>(upTo, pages.size());
    for (quint32 frame = last; frame > 0 && last - frame < newestFramesLooked && newest.size() < count; --frame) {
        if (!newest.contains(pages[frame - 1]))
            newest << pages[frame - 1];
    }
    return newest;
}

DatabaseIdentity::DatabaseIdentity(QString path)
    : m_path(std::move(path))
{
}

bool DatabaseIdentity::stillOurs(const Access& access)
{
    if (!access.logged)
        return headerStillOurs(access);
    const std::optional<DatabaseFiles::LogIndex> index = indexOf(access);
    if (!index)
        return true;
    // The stat after the index: a checkpoint that writes after it has changed the index by the next look.
    const qint64 statTakenNs = realtimeNs();
    const std::optional<DatabaseFiles::Stamp> stat = DatabaseFiles::statOf(m_path);
    // A path with no file: SQLite tells that the file moved.
    if (!stat)
        return true;

    const bool sameRound = m_known && index->salts == m_round.salts;
    Round next;
    next.salts = index->salts;
    const quint32 walkedBefore = m_round.pages.size();
    if (!walk(access, *index, sameRound ? m_round : next))
        return true;
    if (sameRound)
        keepNewestLogged(access, *index, walkedBefore);
    // Time and size ask for a look; without a checkpoint since the last one, bytes that did not move keep them.
    if (sameRound && index->copied == m_copied && index->copying == m_copied && DatabaseFiles::sameStat(*stat, m_stamp)
        && m_statTakenNs - m_stamp.modifiedNs >= racyNs)
        return true;
    // A checkpoint copying now may be writing the pages about to be read.
    if (index->copying != index->copied)
        return true;
    // A new round whose commits are all the ones since the last look: the round before it was read to its end.
    const bool followed = !sameRound && m_known && followsWalkedRound(access, *index);
    const Round& round = sameRound ? m_round : next;

    // The pages read: the witnesses, and those of the next look (the first page, those the round before wrote last,
    // then those the checkpoints of this round wrote last, then the witnesses kept).
    QList<quint32> pages { 1 };
    const auto add = [&pages, &index](const QList<quint32>& more) {
        for (const quint32 page : more) {
            if (pages.size() < maxWitnesses && (index->pages == 0 || page <= index->pages) && !pages.contains(page))
                pages << page;
        }
    };
    if (followed)
        add(m_round.newestPages(m_round.pages.size(), witnessesPerRound));
    add(round.newestPages(index->copied, witnessesPerRound));
    for (const Witness& witness : std::as_const(m_witnesses))
        add({ witness.page });
    QHash<quint32, QByteArray> read;
    const auto readPage = [&](quint32 page) {
        if (!read.contains(page))
            read.insert(page, access.readFile(qint64(page - 1) * index->pageSize, index->pageSize));
        return !read.value(page).isEmpty();
    };
    for (const quint32 page : std::as_const(pages)) {
        if (!readPage(page))
            return true;
    }
    bool ours = true;
    for (const Witness& witness : std::as_const(m_witnesses)) {
        if (!readPage(witness.page))
            return true;
        const std::optional<QList<QByteArray>> versions
            = sameRound || followed ? allowed(access, *index, witness, sameRound ? nullptr : &next) : std::nullopt;
        if (versions) {
            ours = versions->contains(read.value(witness.page));
        } else if (witness.page == 1) {
            // Checkpoints this process could not follow may have left a first page it never saw; they could only move
            // its header on.
            const std::optional<DatabaseFiles::Stamp> before = DatabaseFiles::headerStamp(m_header);
            const std::optional<DatabaseFiles::Stamp> now = DatabaseFiles::headerStamp(read.value(1));
            ours = before && now && DatabaseFiles::canFollow(*before, *now);
        }
        if (!ours)
            break;
    }
    // A steady view: no checkpoint began, ended or started the log again while the pages were read.
    const std::optional<DatabaseFiles::LogIndex> after = indexOf(access);
    if (!after || after->salts != index->salts || after->copied != index->copied || after->copying != index->copying)
        return true;
    if (!ours)
        return false;

    if (!sameRound) {
        m_round = std::move(next);
        m_newestLogged.clear();
    }
    m_copied = index->copied;
    QHash<quint32, quint32> tracked;
    for (const Witness& witness : std::as_const(m_witnesses))
        tracked.insert(witness.page, 0);
    m_witnesses.clear();
    for (const quint32 page : std::as_const(pages)) {
        m_witnesses.append({ page, read.value(page) });
        // Pages that are new witnesses: those chosen for their recent frames are found near the round's end.
        if (!sameRound || !tracked.contains(page)) {
            const quint32 frame = m_round.newestFrameOf(page);
            if (frame != 0 && m_newestLogged.value(page).frame != frame) {
                if (const std::optional<QByteArray> logged = loggedPage(access, *index, frame, page))
                    m_newestLogged.insert(page, { frame, *logged });
            }
        }
    }
    m_header = read.value(1).left(DatabaseFiles::headerSize);
    m_stamp = *stat;
    m_statTakenNs = statTakenNs;
    m_known = true;
    // The next start after a crash compares these pages with the file it finds beside this round's log. Only a round
    // entered from one read to its end is noted: its witnesses hold what the rounds before it wrote last.
    if (followed && m_witnesses.size() > 1 && m_round.salts != m_notedSalts) {
        QList<DatabaseFiles::PageHash> noted;
        for (const Witness& witness : std::as_const(m_witnesses))
            noted.append({ witness.page, DatabaseFiles::pageHash(witness.bytes) });
        DatabaseFiles::noteLogRound(m_path, m_round.salts, noted);
        m_notedSalts = m_round.salts;
    }
    return true;
}

std::optional<QPair<quint64, quint64>> DatabaseIdentity::fileLastSeen() const
{
    if (!m_known)
        return std::nullopt;
    return QPair<quint64, quint64> { m_stamp.device, m_stamp.inode };
}

bool DatabaseIdentity::walk(const Access& access, const DatabaseFiles::LogIndex& index, Round& round) const
{
    // Never seen: the index holds fewer frames of a round than were read. Read again from its start.
    if (index.frames < quint32(round.pages.size()))
        round.pages.clear();
    const quint32 last = std::min(index.frames, quint32(round.pages.size()) + maxWalkedFrames);
    QList<quint32> pages;
    int mapped = -1;
    const uchar* region = nullptr;
    for (quint32 frame = round.pages.size() + 1; frame <= last; ++frame) {
        const auto [number, offset] = DatabaseFiles::framePageEntry(frame);
        if (number != mapped) {
            region = access.indexRegion(number);
            mapped = number;
        }
        if (!region)
            return false;
        pages << DatabaseFiles::indexedPage(region, offset);
    }
    // A writer that started the log again meanwhile wrote over these entries.
    const std::optional<DatabaseFiles::LogIndex> now = indexOf(access);
    if (!now || now->salts != index.salts)
        return false;
    round.pages << pages;
    if (last < index.frames)
        return false;
    round.commits = index.commits;
    return true;
}

bool DatabaseIdentity::followsWalkedRound(const Access& access, const DatabaseFiles::LogIndex& index) const
{
    if (index.frames > maxCountedFrames)
        return false;
    quint32 commits = 0;
    for (quint32 frame = 1; frame <= index.frames; ++frame) {
        const std::optional<bool> commit = DatabaseFiles::frameCommits(
            access.readLog(DatabaseFiles::frameOffset(frame, index.pageSize), DatabaseFiles::frameHeaderSize),
            index.salts);
        if (!commit)
            return false;
        commits += *commit ? 1 : 0;
    }
    return index.commits - m_round.commits == commits;
}

std::optional<QList<QByteArray>> DatabaseIdentity::allowed(const Access& access, const DatabaseFiles::LogIndex& index,
                                                           const Witness& witness, const Round* newRound) const
{
    // Beyond the database's end the file may have been cut short or left as it was. (A log without commits does not
    // know the database's size.)
    if (index.pages != 0 && witness.page > index.pages)
        return std::nullopt;
    QList<QByteArray> versions;
    if (newRound) {
        // The round before was copied whole: the page is its newest copy in that round, or as the last look found it.
        const QList<quint32> since = m_round.framesOf(witness.page, m_copied, m_round.pages.size());
        if (since.isEmpty()) {
            versions << witness.bytes;
        } else {
            const Logged logged = m_newestLogged.value(witness.page);
            if (logged.frame != since.last())
                return std::nullopt;
            versions << logged.bytes;
        }
    } else {
        versions << witness.bytes;
    }
    // A checkpoint copies each page's newest frame, unless a reader still needs the log to hold it: then the page
    // keeps an older copy. Any of those it copied since may be there.
    const QList<quint32> frames = newRound ? newRound->framesOf(witness.page, 0, index.copied)
                                           : m_round.framesOf(witness.page, m_copied, index.copied);
    if (frames.size() > maxVersions)
        return std::nullopt;
    for (const quint32 frame : frames) {
        const std::optional<QByteArray> page = loggedPage(access, index, frame, witness.page);
        if (!page)
            return std::nullopt;
        versions << *page;
    }
    return versions;
}

std::optional<QByteArray> DatabaseIdentity::loggedPage(const Access& access, const DatabaseFiles::LogIndex& index,
                                                       quint32 frame, quint32 page) const
{
    return DatabaseFiles::framePage(access.readLog(DatabaseFiles::frameOffset(frame, index.pageSize),
                                                   DatabaseFiles::frameHeaderSize + index.pageSize),
                                    index.salts, page);
}

void DatabaseIdentity::keepNewestLogged(const Access& access, const DatabaseFiles::LogIndex& index, quint32 after)
{
    QHash<quint32, quint32> newest;
    for (const Witness& witness : std::as_const(m_witnesses))
        newest.insert(witness.page, 0);
    for (quint32 frame = after + 1; frame <= quint32(m_round.pages.size()); ++frame) {
        const auto found = newest.find(m_round.pages[frame - 1]);
        if (found != newest.end())
            *found = frame;
    }
    for (auto it = newest.cbegin(); it != newest.cend(); ++it) {
        if (it.value() == 0 || m_newestLogged.value(it.key()).frame == it.value())
            continue;
        // Read while the frame is still in the log: a round that starts after this one writes over it.
        if (const std::optional<QByteArray> page = loggedPage(access, index, it.value(), it.key()))
            m_newestLogged.insert(it.key(), { it.value(), *page });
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
