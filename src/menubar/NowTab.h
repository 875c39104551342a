#pragma once

#include "db/CalEvent.h"
#include "menubar/MenuBarStores.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MeetingPrepController;
class MenuBarPanelState;
class NowTabController;
class ProposalController;
class QTimer;
class QVBoxLayout;
struct InboxGlanceRow;

// The Now tab of the tray panel: the cards that sum up the day, drawn from the stores and the tab's controllers
// whenever one of them changes (bursts become one refresh). Each card is kept with its look, the values it shows:
// a change reads again only the looks of the cards that read what changed, and draws again only a card whose look
// differs. A running call's clock is the one text that moves several times a second: it is set in the label that
// shows it, and no card is drawn for it. It reads no database itself.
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
    ~NowTab() override;

    void scheduleRefresh();
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Card;
    template<class Look> class LookCard;
    struct SignedOutLook;
    struct TodayLook;
    struct NextMeetingLook;
    struct InboxLook;
    struct RecordingLook;
    struct AutoRecordLook;
    struct CrmQueueLook;
    struct AgentsLook;
    struct WorkConsoleLook;
    struct EnginesLook;

    // A card in its place: `read` gives its look (none while it is not shown), `draw` makes the card for a look.
    template<class Look>
    void addCard(const QString& key, std::function<std::optional<Look>()> read,
                 std::function<QWidget*(const Look&)> draw);
    // Reads the looks of the cards of `keys` again on the next turn of the loop (or all of them when the tab is next
    // shown).
    void scheduleCards(const QSet<QString>& keys);
    // Reads the looks of the cards of `keys` again, all of them when empty, and draws the cards whose look changed.
    void draw(const QSet<QString>& keys);
    void keepTabOrder();
    std::optional<CalEvent> nextMeeting() const;
    void joinOrOpen(const CalEvent& event);
    void toggleRecording(const QString& title);

    TodayLook todayLook() const;
    NextMeetingLook nextMeetingLook() const;
    InboxLook inboxLook() const;
    RecordingLook recordingLook() const;
    AutoRecordLook autoRecordLook() const;
    CrmQueueLook crmQueueLook() const;
    AgentsLook agentsLook() const;
    EnginesLook enginesLook() const;

    QWidget* signedOutCard();
    QWidget* todayCard(const TodayLook& look);
    QWidget* nextMeetingCard(const NextMeetingLook& look);
    QWidget* meetingDetails(const NextMeetingLook& look);
    QWidget* briefRows(const NextMeetingLook& look);
    QWidget* preparedBrief(const NextMeetingLook& look);
    QWidget* inboxCard(const InboxLook& look);
    QWidget* glanceRow(const InboxLook& look, const InboxGlanceRow& row);
    QWidget* recordingCard(const RecordingLook& look);
    QWidget* autoRecordCard(const AutoRecordLook& look);
    QWidget* crmQueueCard(const CrmQueueLook& look);
    QWidget* agentsAndSyncCard(const AgentsLook& look);
    QWidget* workConsoleCard();
    QWidget* engineCard(const EnginesLook& look);

    Parts m_parts;
    QVBoxLayout* m_column;
    std::vector<std::unique_ptr<Card>> m_cards;
    QTimer* m_coalesce;
    std::optional<CalEvent> m_loadedFor;
    bool m_stale = false;
    // What the coalesced refresh reads: every card, or only these.
    bool m_allDirty = false;
    QSet<QString> m_dirty;
};
