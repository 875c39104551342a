#include "menubar/MenuBarStatusReader.h"

#include "calendar/CalendarSource.h"
#include "calendar/CallRecorder.h"
#include "engines/AccountStore.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "menubar/CallStatusSource.h"
#include "system/ResourceMonitor.h"

MenuBarStatus MenuBarStatusReader::read(const Stores& stores, const QDateTime& now)
{
    MenuBarStatus status;
    if (stores.callStatus) {
        status.isRecording = stores.callStatus->isRecording();
        status.activeTitle = stores.callStatus->activeTitle();
        status.autoRecordEnabled = stores.callStatus->autoRecordRule().enabled;
        status.autoRecordStatus = stores.callStatus->autoRecordStatus();
    }
    if (stores.calendar) {
        if (const std::optional<CalEvent> next = stores.calendar->nextMeeting(now)) {
            status.nextMeeting = MenuBarNextMeeting { stores.calendar->compactCountdown(next->start, now),
                                                      stores.calendar->compactTitle(*next),
                                                      stores.calendar->nextMeetingHeadline(*next, now), next->title };
        }
    }
    if (stores.resources) {
        const ResourceSnapshot& snapshot = stores.resources->snapshot();
        status.compressorPages = snapshot.compressorPages;
        status.compressorText = ResourceSnapshot::formatBytes(snapshot.compressorBytes);
    }
    if (stores.dispatcher)
        status.pendingDrafts = MenuBarStatus::countWaitingDrafts(stores.dispatcher->pendingDrafts());
    if (stores.engine)
        status.unreadTotal = stores.engine->unreadTotal();
    if (stores.calls)
        status.proposals = int(stores.calls->pendingProposals().size());
    if (stores.approvals)
        status.decisions = int(stores.approvals->decisions().size());
    status.runningEngines = runningAccounts(stores.accounts, stores.engine);
    return status;
}

int MenuBarStatusReader::runningAccounts(const AccountStore* accounts, const EngineManager* engine)
{
    if (!accounts || !engine)
        return 0;
    int count = 0;
    for (const Account& account : accounts->accounts())
        count += engine->isRunning(account) ? 1 : 0;
    return count;
}
