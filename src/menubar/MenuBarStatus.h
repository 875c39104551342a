#pragma once

#include <QList>
#include <QString>

#include <optional>

struct PendingDraft;

// The texts of the calendar's next meeting that the tray line joins, as the calendar words them.
struct MenuBarNextMeeting
{
    QString countdown; // compact countdown from now to the start
    QString compactTitle;
    QString headline; // the meeting relative to now
    QString title;

    bool operator==(const MenuBarNextMeeting&) const = default;
};

// One moment of the stores the tray line and the panel header read, and the texts made from it. Pure: the owner
// fills it from the stores' published values, so every text is a function of that moment alone.
struct MenuBarStatus
{
    // More compressor pages than this is memory pressure (exactly this many is not).
    static constexpr qint64 pressurePages = 800000;

    bool isRecording = false;
    QString activeTitle;
    std::optional<MenuBarNextMeeting> nextMeeting;
    bool autoRecordEnabled = false;
    QString autoRecordStatus;
    qint64 compressorPages = 0;
    QString compressorText; // the compressor's bytes, formatted
    int pendingDrafts = 0; // drafts waiting for approval: see countWaitingDrafts
    int proposals = 0;
    int decisions = 0;
    int unreadTotal = 0;
    int runningEngines = 0;

    // Drafts whose status, lower-cased, is "pending" or "failed".
    static int countWaitingDrafts(const QList<PendingDraft>& drafts);

    // Drafts waiting, plus every pending CRM proposal, plus every open decision.
    int approvalsPending() const;
    // Rec, the meeting countdown and title, Auto, RAM or the product name; then two blanks, a check mark and the
    // count while anything waits for approval.
    QString labelText() const;
    // The long form of the same state, without the count.
    QString labelHelp() const;
    // The panel header's second line.
    QString headerSubtitle() const;
};
