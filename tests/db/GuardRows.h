#pragma once

#include "doubles/GuardActs.h"

#include <QTemporaryDir>
#include <QtTest>

// What the guard's test classes share: how a sequence is set up and checked, and the seeds that once broke a check,
// each a row of its own. The rows on files of 1 MB play in TestDatabaseGuard, those on larger files in
// TestDatabaseGuardLarge, so that the two run side by side.
namespace GuardRows {

inline GuardActs::Options options(const QTemporaryDir& dir, int megabytes)
{
    GuardActs::Options options;
    options.dbHost = QStringLiteral(PAVONET_DB_HOST);
    options.walHolder = QStringLiteral(PAVONET_WAL_HOLDER);
    options.folder = dir.path();
    options.megabytes = megabytes;
    return options;
}

inline void verifyHeld(const GuardActs::Result& result)
{
    QVERIFY2(result.broken.isEmpty(),
             qPrintable(result.broken + QStringLiteral("\nacts: ") + result.acts.join(QStringLiteral(", "))));
}

// The columns and rows of the generated sequences, those on larger files than 1 MB or the others.
inline void addSeeds(bool largerFiles)
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("megabytes");
    const auto row = [largerFiles](quint64 seed, int megabytes) {
        if ((megabytes > 1) != largerFiles)
            return;
        if (megabytes == 1)
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << megabytes;
        else
            QTest::addRow("seed %llu, a file of %d MB", static_cast<unsigned long long>(seed), megabytes)
                << seed << megabytes;
    };
    for (quint64 seed = 1; seed <= 24; ++seed)
        row(seed, 1);
    // Seeds that broke a check with the acts of their day, which they play among the others now.
    // A log set aside with its cut, given back when the same bytes come back (moved away and back after the same
    // bytes were put in place; a backup put back, then the crashed file copied in again).
    // Two logs set aside within one second; a log set aside that a backup put back already holds.
    for (const quint64 seed : { quint64(200009), quint64(202035), quint64(206027), quint64(302010), quint64(310150) })
        row(seed, 1);
    // The same bytes put in place after a backup was put back that the log continued.
    row(5020152, 1);
    // A backup put back with its side files after a run that wrote nothing: its log went aside, and was read into
    // the file of that run when it came back.
    row(7013196, 1);
    for (const quint64 seed : { quint64(101), quint64(102) })
        row(seed, 24);
    // Moved away while a checkpoint of a large file ran.
    row(5003099, 200);
    // With backups of the whole folder, other programs' compacting and crashes, faults of the disk and kills, and
    // "Apply Them" among the acts, seeds above and these broke: a backup put back after a crash had the crashed
    // run's log read into it (41: malformed; 107: an index short of entries); a start answered "Apply Them" kept
    // neither the file nor the log it applied (18); a log was kept without the file it was written for, which
    // was then deleted or written on: the file replaced while it ran (26), deleted while it ran (5), a backup's
    // own log (32), another program's crash while the application was stopped (119); a kill inside a checkpoint
    // (4), another program's schema change before a move (30) or its VACUUM (6, 60) were taken for another file
    // put in place; a log kept earlier was read back into a file, making a state never committed (80); a quit
    // whose last checkpoint failed never ended (12).
    for (const quint64 seed :
         { quint64(26), quint64(30), quint64(32), quint64(41), quint64(60), quint64(80), quint64(107), quint64(119) })
        row(seed, 1);
    // And these: the file the run had open was kept after a crash though the same database had been put back
    // under it and taken its log in since (66), or kept apart from the log it may be the file of (191); a
    // backup's own log was kept without the file it came with (90); a round noted but never begun, then a full
    // disk, kept every write failing for good (193); and the oracle's own picture: a log read in by a start that
    // a fault ended taken for "Apply Them" (94), a file put in place taking its own log in (133), a deleted map
    // outliving the backup put back after it (78).
    for (const quint64 seed :
         { quint64(66), quint64(78), quint64(90), quint64(94), quint64(133), quint64(191), quint64(193) })
        row(seed, 1);
    // A round noted at a quit whose first commit never came, and a log begun afresh at the next start, stopped
    // every write (24319); a file put in place took in its own log through another program's backup (27213).
    for (const quint64 seed : { quint64(24319), quint64(27213) })
        row(seed, 1);
    // A start whose fault failed the rename that sets the log aside opened another database with the crashed
    // run's log still beside it, and read it in (71633).
    row(71633, 1);
    // The oracle's own picture: a copy over the file after a checkpoint of the application's had written it since
    // the copy was made, taken for the same bytes (42548, 42694, 45328, 45434); a log begun afresh by a
    // checkpoint while an older copy went over the file, taken for the log of the commits that copy destroyed
    // (20192).
    for (const quint64 seed : { quint64(20192), quint64(42548), quint64(42694), quint64(45328), quint64(45434) })
        row(seed, 1);
    // The oracle's own picture: a backup's own log that another program read into its file while the application
    // was stopped was still looked for in a kept set (40128, 40212, 40230).
    for (const quint64 seed : { quint64(40128), quint64(40212), quint64(40230) })
        row(seed, 1);
    // "Apply Them" after a backup with its map was put back over a crashed run kept that run's file without the
    // log it was written for (21785, 24472, 47851).
    for (const quint64 seed : { quint64(21785), quint64(24472), quint64(47851) })
        row(seed, 1);
    // The oracle's own picture: a run's last write that met a fault, kept aside with its file, was not taken for
    // one of the run's (28906).
    row(28906, 1);
    // A backup of the folder unpacked while the application ran took the log's name, and the copy of the held log
    // met a full disk for a moment: the log was lost as the application quit (47677).
    row(47677, 1);
    // A start whose first write of its own round the disk refused let another program begin a round the map
    // never noted, which the start after a plain crash asked about (24402, 40176).
    for (const quint64 seed : { quint64(24402), quint64(40176) })
        row(seed, 1);
    // A change of the file told to be none whose map could not be written (an I/O error, a full disk) left the
    // map on the disk cutting the log at the change while commits went on, and a plain crash then asked (45428,
    // 28904).
    for (const quint64 seed : { quint64(45428), quint64(28904) })
        row(seed, 1);
    // A start whose fault failed the first commit of the round it had noted: the application's next writes
    // failed until the watch began a round, after a move away and back (27284) or another database put in place
    // (26192).
    for (const quint64 seed : { quint64(26192), quint64(27284) })
        row(seed, 1);
    // A start that a fault ended, then one that read in the run's own log without asking, taken for "Apply Them":
    // the log of a commit a crash cut short (28867), the log of a run whose file a page-identical backup replaced
    // (40318).
    for (const quint64 seed : { quint64(28867), quint64(40318) })
        row(seed, 1);
    // A full disk kept the log from being set aside when another file was put in place: the failed renames copied
    // it, dropping the locks on its index, and another program's checkpoint wrote it into that file (27157); the
    // log left beside that file after a stop was taken for part of it (20407).
    for (const quint64 seed : { quint64(20407), quint64(27157) })
        row(seed, 1);
    // A backup of the folder put back while the disk was full for the database's writes, and stayed so until a
    // crash: no copy of the file could be kept, and its log was (80356).
    row(80356, 1);
    // "Apply Them" whose check failed, with a fault failing the rename of the crashed run's file into its kept
    // set: the rename copied the file instead and left part of a copy under a tag no notice named (82466).
    row(82466, 1);
    // A fault failed the rename of the log as another file was put in place, and its index was set aside without
    // it: another program built an index of its own and copied the log into that file (90601).
    row(90601, 1);
    // The oracle's own picture: another program's write or crash that found the application already ended by its
    // fault, taken for one while it ran, so that the start after the round it left beside the file was held to
    // ask nothing (47702, 71025).
    for (const quint64 seed : { quint64(47702), quint64(71025) })
        row(seed, 1);
    // The oracle's own picture: a start after the fault ended the application while it told a change of its file
    // (the map on the disk still cutting the log there, another program's commits past the cut) was held to ask
    // nothing (40204, 42526).
    for (const quint64 seed : { quint64(40204), quint64(42526) })
        row(seed, 1);
    // The guard's write that begins a round of its own was added to another program's round, found beside the
    // file at the start, while a reader of the start kept the log from beginning again; a plain crash then asked
    // (60519).
    row(60519, 300);
    // The oracle's own picture: the file a crashed run had open, its same bytes renamed over the path while the
    // map could not be written (a full disk), kept alone by the next start, was taken for changes a plain stop
    // kept aside (26013).
    row(26013, 1);
    // A log kept aside at a start, given back at a later one to a file that run had gone on with and that held
    // the kept map's pages again (a backup of the same file opened and written alike): after a crash (71521,
    // 63008), after a backup of the folder put back by cp -a (62051) or by tar with its map (27206), after a move
    // away and back (71069, 71528).
    for (const quint64 seed :
         { quint64(27206), quint64(62051), quint64(63008), quint64(71069), quint64(71521), quint64(71528) })
        row(seed, 1);
    // "Apply Them" failed its check and kept the log it tried under a newer tag, without a map; the start looked
    // past it to an older kept set whose map an older copy put in place matched, and read it in (24294).
    row(24294, 1);
    // A log kept aside at a start, given back after later runs to a backup of the folder taken before the crash
    // and put back by a sync tool, which held the kept map's pages but was a copy, not the file itself (90855).
    row(90855, 1);
    // "Apply Them" at a start on a full disk: the checkpoint failed part-way and no copy could put the file back;
    // the log was removed all the same and the file opened mixed, "database disk image is malformed" (100234).
    row(100234, 1);
    // The kept file itself renamed back after "Apply Them" found a broken result and an I/O error failed its copy:
    // the last run's file, kept apart with a copy of the log, went unnamed (280136).
    row(280136, 1);
    // "Apply Them" at a start, the file not whole without its log: an I/O error failed the checkpoint, the file
    // was put back as it was and the log removed, and the file opened alone, "database disk image is malformed"
    // (350179).
    row(350179, 1);
    // A backup put back by a rename after a crash, the log left beside it, and a start whose disk was full for
    // the log: the file the crashed run had open was kept without the copy of the log it may be for (450030).
    row(450030, 1);
    // The oracle's own picture: a large write that failed its sync (a full disk) may have committed, and the file
    // deleted after it was kept with that write's frames in its log (300016).
    row(300016, 1);
    // The oracle's own picture: a backup put back with its own log while the application ran, both then written
    // over in place by another backup of the folder after a crash, was still looked for in a kept set (83235).
    row(83235, 1);
    // A start whose disk stayed full for the log: the first write of its round failed at its sync with the frame
    // written, the map then noted rounds whose headers the disk refused, and the start after a quit asked about
    // the round that the log still held (90952).
    row(90952, 1);
    // A kill between keeping the crashed run's log and keeping its file in the same set, as the guard kept them
    // when the file went (a move away and back after the same bytes were put in place), left the log kept
    // without it, and the next start removed that file as a twin of the one at the path (27215).
    row(27215, 1);
    // The same cut short at a start that kept the log aside with that file after a backup was renamed over it: the
    // file went first, and the next start kept the log under another tag with the backup (90461).
    row(90461, 1);
    // The oracle's own picture: the sets kept whole after a backup of the folder was unpacked over a running
    // application read as unreadable, since the copies they were read from met a disk that other work had filled
    // for a moment (310239).
    row(310239, 300);
    // The oracle's own picture: a write that met an I/O error may have committed, and an older copy then put over
    // the file while the application ran kept that write's frames in its log with the file; the replaced run was
    // looked for without it (520369).
    row(520369, 1);
    // A backup of the folder unpacked over a running application, and an I/O error on the sync of the copy of the
    // log it held: the copy was tried again only at the quit, and a crash before it lost the run's last commits
    // (550346).
    row(550346, 1);
    // A start killed as it made the log's index, after a run whose map was deleted: the index built again counted
    // none of the log's frames copied, though the file held them, so the guard never copied them and never began a
    // round of its own; another program's write then went into a round no map noted, and a plain crash asked
    // (510575).
    row(510575, 1);
    // A full disk failed the rename of the log as an older copy was put in place: its copy was kept, and the log
    // left at the path was read into that copy by another program once the application quit (360358).
    row(360358, 1);
    // A disk full for syncs failed the map's sync as it noted a round whose header was then refused: the map,
    // written in place, still named that round, and the start after a quit asked about the round the log held
    // (620036).
    row(620036, 1);
    // The file deleted while the disk was full for the log: the guard kept the file with its map and could neither
    // rename nor copy the log, which the next start kept under a new tag with the copy put back (740002).
    row(740002, 1);
    // A start whose map could not be written held another program's round, found beside the file, with its reader
    // and let other programs add to it: a plain crash then asked about the round no map noted (1050025).
    row(1050025, 1);
    // The oracle's own picture: a touch (1230495) or an older copy of the same bytes put in place (1210624) told
    // to be none while the map's writes failed left the map on the disk cutting the log at the last look before
    // it, with other programs' commits past the cut, and the start after a crash was held to ask nothing.
    for (const quint64 seed : { quint64(1210624), quint64(1230495) })
        row(seed, 1);
    // A log kept aside was given back to a backup of the folder put back after later runs: one that tar made
    // under the number of the file it was written for, deleted since (1240045); ones written over that very file
    // in place, with the map of a later run beside it (1330221 by cp -a, 1350004 put back after a crash) or the
    // backup's own map (1340184); ones whose "-held", put back by a sync tool (1240098) or cp -a (1340184), was
    // taken for the file a crashed run had open, and kept with the log as its file.
    for (const quint64 seed :
         { quint64(1240045), quint64(1240098), quint64(1330221), quint64(1340184), quint64(1350004) })
        row(seed, 1);
    // The file's own bytes copied over it in place while another program's reader kept the log from being copied:
    // a checkpoint that copied nothing found the file emptied by the copy, not yet whole, and told it replaced
    // (1660759).
    row(1660759, 300);
    // The oracle's own picture: of two writes that failed on a full disk, the first, whose sync failed with its
    // frames in the log, read as committed at the start after the quit; only the last was held to be uncertain
    // (1651290).
    row(1651290, 1);
    // The oracle's own picture: a backup put back by cp -a while the application ran was held to be written over
    // the file in place; but the file has a second name ("-held"), so cp -a made a new one, and the run's file,
    // kept with its commits, was not looked at (1621375).
    row(1621375, 1);
    // A start killed as it kept the log beside the path (another file's, as far as the map could tell) apart from
    // the file the crashed run had open, which was to get a copy of it: the log went aside with a copy of the file
    // at the path, and the next start kept the crashed run's file without it (1950022).
    row(1950022, 1);
    // A log kept aside by a start that then went on with the very file it was written for (written over in place
    // after the crash) was given back to a backup of that file put back with its map, past the runs between
    // (2020065).
    row(2020065, 1);
    // A map that could not be written as a checkpoint cut the file still counted the pages past the cut; the log
    // then grew the database again, and a plain crash asked about its own log (2130066).
    row(2130066, 1);
    // The oracle's own picture: cp -a of the file with its second name ("-held") made a new file at the path and
    // wrote the run's file over in place under that second name, which the oracle took for a file not written
    // over (2260315).
    row(2260315, 1);
    // An older copy written over the file in place by cp while a checkpoint (retried after a full disk) wrote the
    // log into it: the pages it wrote after the copy passed them stayed, and the next start opened a file that was
    // neither, not whole (1600850, 2230242). The checkpoint may also write back every page the copy changed (one
    // retried from the log's first frame): the file is then the application's own, and nothing is replaced, which
    // the oracle held to be a failure to tell (2230242, in some runs).
    for (const quint64 seed : { quint64(1600850), quint64(2230242) })
        row(seed, 1);
    // The file deleted and a copy put back while a full disk failed the rename of the log: the file went into a
    // kept set with its map, the log stayed beside the path. The copy was not whole alone, so the next start read
    // that log into it ("Apply Them" by default), found the result broken, and kept the log with the copy, apart
    // from the file it was written for (2610300).
    row(2610300, 1);
    // A backup of the folder taken while the application ran, put back by cp -a after a crash: its log, an older
    // part of the round the crashed run went on with, was kept with that run's file as its own, since the map
    // named the round; but the map's entries held pages of later frames, written in place while the header that
    // was to say so failed (an I/O error), and the set did not open whole (2610759).
    row(2610759, 300);
    // The oracle's own picture: another program's commit began a round beside an application whose every write of
    // the file failed on a full disk, so it never copied that round in nor began its own, and left it beside the
    // file at its quit, which the next start asked about (2950176); and of two writes that failed, the first
    // committed and the second not, which the file and log after the stop held (2960408).
    for (const quint64 seed : { quint64(2950176), quint64(2960408) })
        row(seed, 1);
    // The same bytes copied back over the file in place by cp, which emptied it first and, on a loaded machine,
    // was held up longer than the look waited before it wrote: the empty file was told replaced (2960239).
    row(2960239, 300);
    // The oracle's own picture: a sync tool renamed a backup's log over the one the application held while every
    // sync of the log failed on a full disk; the guard could not write the copy that keeps what the held log
    // holds (named as the log is), and the oracle held that run's commits to be kept all the same (3000585).
    row(3000585, 1);
    // The oracle's own picture, on a loaded machine: an older copy written over the file in place as a checkpoint of
    // the application's wrote into it, which left the pages it did not write past the copy's end as holes (3220274);
    // the same bytes put back while a checkpoint that had begun before the look wrote into them and failed, marking
    // nothing in the index (3220220). And a start after a plain crash that asked about the log beside the file,
    // which no replay met again (3240173).
    for (const quint64 seed : { quint64(3220220), quint64(3220274), quint64(3240173) })
        row(seed, 1);
    // The oracle's own picture: a start whose every write of the file failed on a full disk found another program's
    // round beside the file, which it could not copy in, so its commits went on in that round, and the start after
    // its crash asked (3300692).
    row(3300692, 1);
}

inline void playSeed()
{
    QFETCH(quint64, seed);
    QFETCH(int, megabytes);
    QTemporaryDir dir;
    verifyHeld(GuardActs::run(seed, options(dir, megabytes)));
}

} // namespace GuardRows
