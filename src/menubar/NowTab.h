#pragma once

#include "db/CalEvent.h"
#include "menubar/MenuBarStores.h"

#include <QWidget>

#include <functional>
#include <optional>

class MeetingPrepController;
class MenuBarPanelState;
class NowTabController;
class ProposalController;
class QTimer;
class QVBoxLayout;
struct InboxGlanceRow;

// The Now tab of the tray panel: the cards that sum up the day, rebuilt from the stores and the tab's controllers
// whenever one of them changes (bursts become one rebuild). It reads no database itself.
class NowTab final : public QWidget
{
    Q_OBJECT

public:
    struct Parts
    {
        MenuBarPanelStores stores;
        MenuBarSources sources;
        MenuBarPanelState* state = nullptr;
        NowTabController* controller = nullptr;
        MeetingPrepController* prep = nullptr;
        ProposalController* proposals = nullptr;
        // Opens or raises the main window and activates it.
        std::function<void()> openMainWindow;
    };

    explicit NowTab(Parts parts, QWidget* parent = nullptr);

    void scheduleRefresh();
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<CalEvent> upcomingEvents() const;
    std::optional<CalEvent> nextMeeting() const;
    void joinOrOpen(const CalEvent& event);
    void toggleRecording(const QString& title);

    QWidget* signedOutCard();
    QWidget* todayCard();
    QWidget* nextMeetingCard(const std::optional<CalEvent>& candidate);
    QWidget* meetingDetails(const CalEvent& event);
    QWidget* briefRows();
    QWidget* preparedBrief(const CalEvent& event);
    QWidget* inboxCard();
    QWidget* glanceRow(const InboxGlanceRow& row);
    QWidget* recordingCard(const std::optional<CalEvent>& candidate);
    QWidget* autoRecordCard();
    QWidget* crmQueueCard();
    QWidget* agentsAndSyncCard();
    QWidget* workConsoleCard();
    QWidget* engineCard();

    Parts m_parts;
    QVBoxLayout* m_column;
    QTimer* m_coalesce;
    std::optional<CalEvent> m_loadedFor;
    bool m_stale = false;
};
