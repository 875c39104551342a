#include "menubar/MenuBarStatus.h"

#include "db/DraftRows.h"

#include <QStringList>

namespace {
using namespace Qt::StringLiterals;

const QString dot = u" \u00B7 "_s;
const QString product = u"Pavonet"_s;
} // namespace

int MenuBarStatus::countWaitingDrafts(const QList<PendingDraft>& drafts)
{
    int count = 0;
    for (const PendingDraft& draft : drafts) {
        const QString status = draft.status.toLower();
        if (status == u"pending"_s || status == u"failed"_s)
            ++count;
    }
    return count;
}

int MenuBarStatus::approvalsPending() const
{
    return pendingDrafts + proposals + decisions;
}

QString MenuBarStatus::labelText() const
{
    QString text;
    if (isRecording)
        text = u"Rec"_s;
    else if (nextMeeting)
        text = nextMeeting->countdown + dot + nextMeeting->compactTitle;
    else if (autoRecordEnabled)
        text = u"Auto"_s;
    else if (compressorPages > pressurePages)
        text = u"RAM"_s;
    else
        text = product;
    const int pending = approvalsPending();
    if (pending >= 1)
        text += u"  \u2713"_s + QString::number(pending);
    return text;
}

QString MenuBarStatus::labelHelp() const
{
    if (isRecording)
        return u"Recording "_s + activeTitle;
    if (nextMeeting)
        return nextMeeting->headline + dot + nextMeeting->title;
    if (autoRecordEnabled)
        return autoRecordStatus;
    if (compressorPages <= pressurePages)
        return product;
    return u"RAM pressure high \u00B7 compressor "_s + compressorText;
}

QString MenuBarStatus::headerSubtitle() const
{
    if (isRecording)
        return u"Recording "_s + activeTitle;
    if (compressorPages > pressurePages)
        return u"RAM pressure high \u00B7 compressor "_s + compressorText;
    QStringList parts;
    if (unreadTotal > 0)
        parts << QString::number(unreadTotal) + u" unread"_s;
    if (approvalsPending() > 0)
        parts << QString::number(approvalsPending()) + u" to approve"_s;
    parts << (runningEngines == 1 ? u"1 engine running"_s : QString::number(runningEngines) + u" engines running"_s);
    return parts.join(dot);
}
