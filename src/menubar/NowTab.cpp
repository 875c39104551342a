#include "menubar/NowTab.h"

#include "base/AppNotifications.h"
#include "base/Channel.h"
#include "base/Graphemes.h"
#include "base/OutsideText.h"
#include "calendar/CalendarSource.h"
#include "calendar/CalendarStore.h"
#include "calendar/CallRecorder.h"
#include "db/DigestRows.h"
#include "db/DraftRows.h"
#include "engines/AccountStore.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "menubar/CalendarTabController.h"
#include "menubar/CallStatusSource.h"
#include "menubar/CallsTabController.h"
#include "menubar/MeetingPrepController.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuBarStatusReader.h"
#include "menubar/MenuRows.h"
#include "menubar/NowTabController.h"
#include "menubar/NowTabText.h"
#include "menubar/ProposalRow.h"
#include "menubar/WorkConsoleShortcuts.h"
#include "ui/AppFont.h"
#include "ui/ClickArea.h"
#include "ui/Divider.h"
#include "ui/FocusChain.h"
#include "ui/Icon.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
#include "ui/SinglePress.h"
#include "ui/SymbolLabel.h"
#include "ui/ThemeTint.h"
#include "web/SessionStore.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

constexpr ThemeColor systemGray = ThemeColor::fixed(0x8E8E93);
const QString dot = u" \u00B7 "_s;

QPushButton* button(const QString& title, const QString& name, const QString& symbol = {}, bool prominent = false)
{
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    button->setFont(AppFont::ui(12));
    // Cards outlive an appearance switch, so the icon is drawn again in the new one.
    if (!symbol.isEmpty())
        ThemeTint::follow(button, u"icon"_s, [button, symbol](Appearance appearance) {
            button->setIcon(Icon::icon(symbol, QorvTheme::foreground().resolve(appearance), 13));
        });
    button->setDefault(prominent);
    return button;
}

QWidget* row(int spacing, std::initializer_list<QWidget*> widgets, bool stretch = true)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : widgets)
        layout->addWidget(child);
    if (stretch)
        layout->addStretch(1);
    return widget;
}

QWidget* circle(const ThemeColor& color, int size, qreal opacity = 1.0)
{
    auto* dotLabel = new QLabel;
    dotLabel->setFixedSize(size, size);
    // The card may be on screen through a switch of appearance: the dot takes the new one's colour.
    ThemeTint::setStyleSheet(dotLabel, [color, size, opacity](Appearance appearance) {
        QColor fill = color.resolve(appearance);
        fill.setAlphaF(opacity);
        return u"background:%1;border-radius:%2px;"_s.arg(fill.name(QColor::HexArgb)).arg(size / 2);
    });
    return dotLabel;
}

QWidget* spinner()
{
    auto* bar = new QProgressBar;
    bar->setObjectName(u"spinner"_s);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(36, 8);
    return bar;
}

QWidget* boxed(QWidget* content)
{
    content->setObjectName(content->objectName().isEmpty() ? u"briefBox"_s : content->objectName());
    content->setAttribute(Qt::WA_StyledBackground);
    // Given again at a switch of appearance: the fill, and the palettes of everything inside, which a style sheet
    // fixes at the appearance it was first shown in.
    ThemeTint::setStyleSheet(content, [name = content->objectName()](Appearance appearance) {
        QColor fill = QorvTheme::panelSecondary().resolve(appearance);
        fill.setAlphaF(0.45);
        return u"#%1{background:%2;border-radius:7px;}"_s.arg(name, fill.name(QColor::HexArgb));
    });
    content->layout()->setContentsMargins(8, 8, 8, 8);
    return content;
}

// The cards' identities, in the order they stand.
const QString signedOutKey = u"signedOut"_s;
const QString todayKey = u"today"_s;
const QString nextMeetingKey = u"nextMeeting"_s;
const QString inboxKey = u"inbox"_s;
const QString recordingKey = u"recording"_s;
const QString autoRecordKey = u"autoRecord"_s;
const QString crmQueueKey = u"crmQueue"_s;
const QString agentsKey = u"agents"_s;
const QString workConsoleKey = u"workConsole"_s;
const QString enginesKey = u"engines"_s;

struct EngineLook
{
    QString text;
    ThemeColor color;
};

// The clock of a running call and its title, as the Recording card shows them.
QString clockText(const CallStatusSource& calls)
{
    return CallsTabController::formatElapsed(calls.elapsed()) + dot + calls.activeTitle();
}

EngineLook engineLook(const std::optional<WAStatus>& status)
{
    const WAStatus shown = status.value_or(WAStatus::Stopped);
    switch (shown) {
    case WAStatus::Stopped:
        return { waStatusText(shown), systemGray };
    case WAStatus::Starting:
    case WAStatus::Connecting:
        return { waStatusText(shown), QorvTheme::systemOrange() };
    case WAStatus::NeedsQR:
        return { waStatusText(shown), QorvTheme::systemBlue() };
    case WAStatus::Connected:
        return { waStatusText(shown), QorvTheme::systemGreen() };
    case WAStatus::LoggedOut:
    case WAStatus::Error:
        return { waStatusText(shown), QorvTheme::systemRed() };
    }
    return { waStatusText(WAStatus::Stopped), systemGray };
}
} // namespace

// ---- Looks: what each card shows, compared to decide whether it is drawn again ------------------------------------

namespace {
// The texts of a card that move with the clock (a countdown, an age, a running call's time): they are set in the
// labels that show them, and are never a reason to draw a card again.
struct MovingTexts
{
    // Label name and text, in the order the card makes the labels of that name.
    QList<std::pair<QString, QString>> labels;

    void add(const QString& name, const QString& text) { labels.append({ name, text }); }
    // The text of the `index`th label of that name.
    QString text(const QString& name, qsizetype index = 0) const
    {
        for (const auto& [labelName, labelText] : labels) {
            if (labelName == name && index-- == 0)
                return labelText;
        }
        return {};
    }
    void showIn(const QWidget* card) const
    {
        QHash<QString, qsizetype> seen;
        for (const auto& [name, text] : labels) {
            const QList<QLabel*> shown = card->findChildren<QLabel*>(name);
            if (const qsizetype index = seen[name]++; index < shown.size())
                setLabelText(shown.at(index), text);
        }
    }

    bool operator==(const MovingTexts&) const { return true; }
};

template<class Look>
concept HasMovingTexts = requires(const Look& look)
{
    look.moving.showIn(nullptr);
};
} // namespace

struct NowTab::SignedOutLook
{
    bool operator==(const SignedOutLook&) const = default;
};

struct NowTab::TodayLook
{
    QList<DigestLine> lines;
    QString date;

    bool operator==(const TodayLook&) const = default;
};

struct NowTab::NextMeetingLook
{
    enum class Kind { NotConnected, Denied, Meeting, None };
    Kind kind = Kind::None;
    // The accessory ("in 5 min") and the briefs' ages.
    MovingTexts moving;
    // NotConnected: the calendar's error, if any.
    QString error;
    // Meeting: the event, its time line, its link, the recorder's state, the briefs and the prepared brief.
    CalEvent event;
    QString when;
    std::optional<QUrl> url;
    bool recording = false;
    bool canRecord = false;
    bool canOpenCalendar = false;
    QList<AttendeeBrief> briefs;
    std::optional<QString> notice;
    std::optional<MeetingPrepCacheRow> cached;
    bool canPrepare = false;
    bool preparing = false;

    bool operator==(const NextMeetingLook&) const = default;
};

struct NowTab::InboxLook
{
    int unread = 0;
    QList<InboxGlanceRow> rows;
    std::optional<QString> notice;
    std::optional<QString> drafting;

    bool operator==(const InboxLook&) const = default;
};

struct NowTab::RecordingLook
{
    // The running call's clock.
    MovingTexts moving;
    bool recording = false;
    bool controllable = false;
    QString statusText;
    bool audioOn = false;
    QString audioStatus;
    QString title;
    QString phase;

    bool operator==(const RecordingLook&) const = default;
};

struct NowTab::AutoRecordLook
{
    CallRecordingRuleRow rule;
    bool controllable = false;
    QString matched;
    QString status;
    QStringList apps;

    bool operator==(const AutoRecordLook&) const = default;
};

struct NowTab::CrmQueueLook
{
    QList<CRMUpdateProposalRow> proposals;
    QList<PendingDraft> drafts;
    QString accessory;

    bool operator==(const CrmQueueLook&) const = default;
};

struct NowTab::AgentsLook
{
    bool sessionExpired = false;
    QList<WorkAgentRecord> agents;
    QList<SyncHealthRow> syncs;
    int live = 0;
    // The agents' heartbeats and the syncs' ages.
    MovingTexts moving;

    bool operator==(const AgentsLook&) const = default;
};

struct NowTab::WorkConsoleLook
{
    bool operator==(const WorkConsoleLook&) const = default;
};

struct NowTab::EnginesLook
{
    struct Row
    {
        Account account;
        std::optional<WAStatus> status;
        bool running = false;

        bool operator==(const Row&) const = default;
    };
    QList<Row> rows;
    int running = 0;

    bool operator==(const EnginesLook&) const = default;
};

// One card in its own place in the column, kept with its look.
class NowTab::Card
{
public:
    explicit Card(QString key)
        : m_key(std::move(key))
    {
    }
    virtual ~Card() = default;
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    const QString& key() const { return m_key; }
    // Reads the look again; draws the card again only when it changed.
    virtual void sync() = 0;
    // The card as drawn, or null while it is not shown.
    virtual QWidget* drawn() const = 0;

private:
    QString m_key;
};

template<class Look> class NowTab::LookCard final : public NowTab::Card
{
public:
    LookCard(const QString& key, QVBoxLayout* place, QWidget* parent, std::function<std::optional<Look>()> read,
             std::function<QWidget*(const Look&)> draw)
        : Card(key)
        , m_read(std::move(read))
        , m_rows(
              place, 0, parent, [](const Look&) { return QString(); },
              [draw = std::move(draw)](const Look& look, QWidget*) { return draw(look); })
    {
    }

    void sync() override
    {
        const std::optional<Look> look = m_read();
        m_rows.sync(look ? QList<Look> { *look } : QList<Look>());
        if constexpr (HasMovingTexts<Look>) {
            if (look && drawn())
                look->moving.showIn(drawn());
        }
    }
    QWidget* drawn() const override { return m_rows.rows().isEmpty() ? nullptr : m_rows.rows().constFirst()->drawn(); }

private:
    std::function<std::optional<Look>()> m_read;
    RecordRows<Look> m_rows;
};

template<class Look>
void NowTab::addCard(const QString& key, std::function<std::optional<Look>()> read,
                     std::function<QWidget*(const Look&)> draw)
{
    auto* place = new QVBoxLayout;
    m_column->addLayout(place);
    m_cards.push_back(std::make_unique<LookCard<Look>>(key, place, this, std::move(read), std::move(draw)));
}

NowTab::NowTab(Parts parts, QWidget* parent)
    : QWidget(parent)
    , m_parts(std::move(parts))
    , m_column(new QVBoxLayout(this))
    , m_coalesce(new QTimer(this))
{
    setObjectName(u"nowTab"_s);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(12);
    // The cards in the order they stand.
    addCard<SignedOutLook>(
        signedOutKey,
        [this]() -> std::optional<SignedOutLook> {
            if (m_parts.stores.session && !m_parts.stores.session->token())
                return SignedOutLook {};
            return std::nullopt;
        },
        [this](const SignedOutLook&) { return signedOutCard(); });
    addCard<TodayLook>(
        todayKey, [this] { return todayLook(); }, [this](const TodayLook& look) { return todayCard(look); });
    addCard<NextMeetingLook>(
        nextMeetingKey, [this] { return nextMeetingLook(); },
        [this](const NextMeetingLook& look) { return nextMeetingCard(look); });
    addCard<InboxLook>(
        inboxKey, [this] { return inboxLook(); }, [this](const InboxLook& look) { return inboxCard(look); });
    addCard<RecordingLook>(
        recordingKey, [this] { return recordingLook(); },
        [this](const RecordingLook& look) { return recordingCard(look); });
    addCard<AutoRecordLook>(
        autoRecordKey, [this] { return autoRecordLook(); },
        [this](const AutoRecordLook& look) { return autoRecordCard(look); });
    addCard<CrmQueueLook>(
        crmQueueKey, [this] { return crmQueueLook(); },
        [this](const CrmQueueLook& look) { return crmQueueCard(look); });
    addCard<AgentsLook>(
        agentsKey, [this] { return agentsLook(); }, [this](const AgentsLook& look) { return agentsAndSyncCard(look); });
    addCard<WorkConsoleLook>(
        workConsoleKey, [] { return WorkConsoleLook {}; },
        [this](const WorkConsoleLook&) { return workConsoleCard(); });
    addCard<EnginesLook>(
        enginesKey, [this] { return enginesLook(); }, [this](const EnginesLook& look) { return engineCard(look); });
    m_column->addStretch(1);
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(0);
    connect(m_coalesce, &QTimer::timeout, this, [this] {
        const QSet<QString> dirty = m_allDirty ? QSet<QString>() : std::exchange(m_dirty, {});
        m_allDirty = false;
        m_dirty.clear();
        draw(dirty);
    });

    const MenuBarPanelStores& stores = m_parts.stores;
    auto reload = [this] {
        if (m_parts.controller)
            m_parts.controller->refresh();
    };
    // Each source has only the cards that show it read their looks again: a card no change reached is not read.
    const auto cards = [this](QSet<QString> keys) { return [this, keys] { scheduleCards(keys); }; };
    if (stores.dispatcher)
        connect(stores.dispatcher, &DraftDispatcher::pendingDraftsChanged, this, cards({ todayKey, crmQueueKey }));
    if (stores.engine) {
        connect(stores.engine, &EngineManager::unreadTotalChanged, this, cards({ todayKey, inboxKey }));
        connect(stores.engine, &EngineManager::runtimeChanged, this, cards({ enginesKey }));
        // While hidden the opening's showEvent reads again; an ingest burst then costs no worker queries.
        connect(stores.engine, &EngineManager::inboxRevisionChanged, this, [this, reload] {
            if (isVisible())
                reload();
        });
    }
    if (stores.store)
        connect(stores.store, &AccountStore::accountsChanged, this, cards({ enginesKey }));
    if (stores.calls)
        connect(stores.calls, &CallRecorder::pendingProposalsChanged, this, cards({ todayKey, crmQueueKey }));
    if (stores.approvals)
        connect(stores.approvals, &ApprovalsStore::decisionsChanged, this, cards({ todayKey }));
    if (stores.session)
        connect(stores.session, &SessionStore::tokenChanged, this, cards({ signedOutKey }));
    if (m_parts.sources.calendar) {
        // The calendar writes its mirror before it announces a change: the digest counts today's meetings from it.
        connect(m_parts.sources.calendar, &CalendarSource::changed, this,
                [this, reload, redraw = cards({ todayKey, nextMeetingKey, recordingKey })] {
                    if (isVisible())
                        reload();
                    redraw();
                });
    }
    // A running call publishes several times a second: the cards that show the call read their looks again, and
    // while only its clock moves none of them is drawn.
    if (m_parts.sources.callStatus)
        connect(m_parts.sources.callStatus, &CallStatusSource::changed, this,
                cards({ nextMeetingKey, recordingKey, autoRecordKey }));
    if (m_parts.controller) {
        connect(m_parts.controller, &NowTabController::changed, this, cards({ todayKey, inboxKey, agentsKey }));
        connect(m_parts.controller, &NowTabController::glanceChanged, this, cards({ inboxKey }));
    }
    if (m_parts.prep) {
        connect(m_parts.prep, &MeetingPrepController::loaded, this, cards({ nextMeetingKey }));
        connect(m_parts.prep, &MeetingPrepController::prepared, this, [this, redraw = cards({ nextMeetingKey })] {
            m_loadedFor.reset();
            redraw();
        });
    }
    if (m_parts.state) {
        connect(m_parts.state, &MenuBarPanelState::nowChanged, this,
                [this, reload, redraw = cards({ todayKey, nextMeetingKey, recordingKey, agentsKey })] {
                    // The tick: the digest and glance are read again while the tab is shown, the brief rows too; the
                    // cards that show times or the next meeting read their looks again.
                    if (isVisible()) {
                        reload();
                        m_loadedFor.reset();
                    }
                    redraw();
                });
        connect(m_parts.state, &MenuBarPanelState::meetingPrepChanged, this, cards({ nextMeetingKey }));
    }
    refresh();
}

NowTab::~NowTab() = default;

void NowTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    keepTabOrder();
    if (m_parts.controller)
        m_parts.controller->refresh();
    if (m_stale) {
        m_stale = false;
        refresh();
    }
}

void NowTab::scheduleRefresh()
{
    // A recording publishes several times a second: a hidden tab only notes that it must rebuild when shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_allDirty = true;
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

void NowTab::scheduleCards(const QSet<QString>& keys)
{
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_dirty += keys;
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

std::optional<CalEvent> NowTab::nextMeeting() const
{
    CalendarSource* calendar = m_parts.sources.calendar;
    if (!calendar || !m_parts.state)
        return std::nullopt;
    return calendar->nextMeeting(m_parts.state->now());
}

void NowTab::joinOrOpen(const CalEvent& event)
{
    CalendarSource* calendar = m_parts.sources.calendar;
    if (!calendar)
        return;
    if (const std::optional<QUrl> url = calendar->meetingURL(event))
        QDesktopServices::openUrl(*url);
    else
        calendar->openCalendarApp();
}

void NowTab::toggleRecording(const QString& title)
{
    CallStatusSource* calls = m_parts.sources.callStatus;
    if (!calls)
        return;
    if (calls->isRecording())
        calls->stopRecording();
    else
        calls->startRecording(title);
    m_parts.state->setTab(MenuTab::Calls);
}

void NowTab::refresh()
{
    draw({});
}

void NowTab::draw(const QSet<QString>& only)
{
    const std::optional<CalEvent> candidate = nextMeeting();
    if (m_parts.prep && candidate != m_loadedFor) {
        m_loadedFor = candidate;
        m_parts.prep->load(candidate);
    }
    QList<QWidget*> before;
    for (const std::unique_ptr<Card>& card : m_cards) {
        before << card->drawn();
        if (only.isEmpty() || only.contains(card->key()))
            card->sync();
    }
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (m_cards.at(std::size_t(i))->drawn() != before.at(i)) {
            keepTabOrder();
            return;
        }
    }
}

void NowTab::keepTabOrder()
{
    // A card drawn again went to the end of the window's Tab order, and one drawn before the panel took the tab in
    // round the tab alone: Tab goes through the cards as they show.
    QWidget* at = FocusChain::lastStopBefore(this);
    for (const std::unique_ptr<Card>& card : m_cards) {
        if (at && card->drawn())
            at = FocusChain::chainAfter(at, FocusChain::stopsIn(card->drawn()));
    }
}

// ---- Looks ---------------------------------------------------------------------------------------------------------

NowTab::TodayLook NowTab::todayLook() const
{
    const MenuBarStatus status = MenuBarStatusReader::read(
        { m_parts.stores.engine, m_parts.stores.dispatcher, m_parts.stores.resources, m_parts.stores.calls,
          m_parts.stores.approvals, m_parts.stores.store, nullptr, nullptr },
        m_parts.state->now());
    const TodayDigest digest = m_parts.controller ? m_parts.controller->digest() : TodayDigest {};
    return { NowTabText::digestLines(digest, status.approvalsPending(), status.unreadTotal),
             NowTabText::dateAccessory(m_parts.state->now()) };
}

NowTab::NextMeetingLook NowTab::nextMeetingLook() const
{
    using Kind = NextMeetingLook::Kind;
    CalendarSource* calendar = m_parts.sources.calendar;
    CallStatusSource* calls = m_parts.sources.callStatus;
    const QDateTime now = m_parts.state->now();
    const std::optional<CalEvent> candidate = nextMeeting();
    const CalendarSource::Access access = calendar ? calendar->access() : CalendarSource::Access::Unknown;
    NextMeetingLook look;
    look.moving.add(u"cardAccessory"_s,
                    candidate ? CalendarStore::relativeStart(candidate->start, now) : u"No event"_s);
    if (!candidate && access == CalendarSource::Access::Unknown) {
        look.kind = Kind::NotConnected;
        look.error = calendar ? calendar->lastError().value_or(QString()) : QString();
        return look;
    }
    if (!candidate) {
        look.kind = access == CalendarSource::Access::Denied ? Kind::Denied : Kind::None;
        return look;
    }
    look.kind = Kind::Meeting;
    look.event = *candidate;
    look.when = CalendarTabController::timeRange(*candidate, now) + dot + candidate->calendar;
    look.url = calendar ? calendar->meetingURL(*candidate) : std::nullopt;
    look.recording = calls && calls->isRecording();
    look.canRecord = calls && calls->canControl();
    look.canOpenCalendar = calendar && calendar->canOpenCalendarApp();
    if (m_parts.prep) {
        look.briefs = m_parts.prep->briefs();
        for (const AttendeeBrief& brief : look.briefs) {
            if (brief.lastTs >= 1)
                look.moving.add(u"briefAge"_s, NowTabText::agoLabel(brief.lastTs, now));
        }
        if (m_parts.prep->cached() && m_parts.prep->cached()->eventId == candidate->id.trimmed())
            look.cached = m_parts.prep->cached();
    }
    const MenuBarPanelState& state = *m_parts.state;
    look.notice = state.meetingPrepNotice();
    look.canPrepare = m_parts.prep && !state.preparingMeetingId();
    look.preparing = state.preparingMeetingId() == candidate->id;
    return look;
}

NowTab::InboxLook NowTab::inboxLook() const
{
    InboxLook look;
    look.unread = m_parts.stores.engine ? m_parts.stores.engine->unreadTotal() : 0;
    if (m_parts.controller) {
        look.rows = m_parts.controller->glanceRows();
        look.notice = m_parts.controller->glanceNotice();
        look.drafting = m_parts.controller->draftingGlanceId();
    }
    return look;
}

NowTab::RecordingLook NowTab::recordingLook() const
{
    CallStatusSource* calls = m_parts.sources.callStatus;
    const std::optional<CalEvent> candidate = nextMeeting();
    RecordingLook look;
    look.recording = calls && calls->isRecording();
    look.controllable = calls && calls->canControl();
    look.statusText = calls ? calls->statusText() : QString();
    look.audioOn = calls && calls->systemAudioEnabled();
    look.audioStatus = calls ? calls->systemAudioStatus() : QString();
    look.title = candidate ? candidate->title : u"Manual recording"_s;
    look.phase = CallsTabController::phaseText(calls ? calls->phase() : CallStatusSource::Phase::Idle);
    if (look.recording)
        look.moving.add(u"recordingClock"_s, clockText(*calls));
    return look;
}

NowTab::AutoRecordLook NowTab::autoRecordLook() const
{
    CallStatusSource* calls = m_parts.sources.callStatus;
    AutoRecordLook look;
    if (!calls)
        return look;
    look.rule = calls->autoRecordRule();
    look.controllable = calls->canControl();
    look.matched = calls->matchedEventTitle();
    look.status = calls->autoRecordStatus();
    look.apps = calls->runningMeetingApps();
    return look;
}

NowTab::CrmQueueLook NowTab::crmQueueLook() const
{
    const QList<PendingDraft> drafts
        = m_parts.stores.dispatcher ? m_parts.stores.dispatcher->pendingDrafts() : QList<PendingDraft>();
    const QList<CRMUpdateProposalRow> proposals
        = m_parts.stores.calls ? m_parts.stores.calls->pendingProposals() : QList<CRMUpdateProposalRow>();
    return { proposals.mid(0, 3), drafts.mid(0, 2), NowTabText::draftQueueAccessory(drafts, int(proposals.size())) };
}

NowTab::AgentsLook NowTab::agentsLook() const
{
    AgentsLook look;
    if (!m_parts.controller)
        return look;
    const QDateTime now = m_parts.state->now();
    look.sessionExpired = m_parts.controller->sessionExpired();
    const QList<WorkAgentRecord>& agents = m_parts.controller->agents();
    look.live = int(std::count_if(agents.begin(), agents.end(), [](const WorkAgentRecord& agent) {
        return agent.status == u"live"_s || agent.status == u"running"_s;
    }));
    look.agents = agents.mid(0, 4);
    for (const WorkAgentRecord& agent : look.agents)
        look.moving.add(u"heartbeatAge"_s, NowTabText::heartbeatAgo(agent.heartbeatAt, now));
    look.syncs = m_parts.controller->syncRows();
    for (const SyncHealthRow& sync : look.syncs)
        look.moving.add(u"syncedAge"_s,
                        sync.lastFinishedAt >= 1 ? u"synced "_s + NowTabText::agoLabel(sync.lastFinishedAt, now)
                                                 : sync.status);
    return look;
}

NowTab::EnginesLook NowTab::enginesLook() const
{
    EngineManager* engine = m_parts.stores.engine;
    const QList<Account> accounts = m_parts.stores.store ? m_parts.stores.store->accounts() : QList<Account>();
    EnginesLook look;
    for (const Account& account : accounts.mid(0, 4)) {
        const std::optional<WAStatus> status = engine && engine->runtimeStates().contains(account.id)
            ? std::optional<WAStatus>(engine->runtimeStates().value(account.id).status)
            : std::nullopt;
        look.rows.append({ account, status, engine && engine->isRunning(account) });
    }
    look.running = MenuBarStatusReader::runningAccounts(m_parts.stores.store, engine);
    return look;
}

// ---- Cards ---------------------------------------------------------------------------------------------------------

QWidget* NowTab::signedOutCard()
{
    auto* content = column(8);
    content->layout()->addWidget(colorText(u"Sign in to link this computer to your Qorv workspace and start syncing."_s,
                                           11.5, QFont::Normal, QorvTheme::muted()));
    QPushButton* signIn = button(u"Sign in to Qorv"_s, u"signInButton"_s, {}, true);
    connect(signIn, &QPushButton::clicked, this, [this] {
        if (m_parts.openMainWindow)
            m_parts.openMainWindow();
    });
    content->layout()->addWidget(row(0, { signIn }));
    QWidget* card = menuCard(u"Qorv Account"_s, u"signed out"_s, content);
    card->setObjectName(u"signedOutCard"_s);
    return card;
}

QWidget* NowTab::todayCard(const TodayLook& look)
{
    auto* content = column(7);
    for (const DigestLine& line : look.lines) {
        const ThemeColor tint = line.tinted ? QorvTheme::primary() : QorvTheme::muted();
        auto* icon = new SymbolLabel(line.symbol, tint, 11);
        icon->setFixedWidth(16);
        QLabel* text = colorText(line.text, 11.5, line.tinted ? QFont::Medium : QFont::Normal,
                                 line.tinted ? QorvTheme::primary() : QorvTheme::foreground(), 1);
        QWidget* lineRow = nullptr;
        if (line.opensApprovals) {
            auto* area = new ClickArea([this] { m_parts.state->setTab(MenuTab::Approvals); });
            auto* layout = new QHBoxLayout(area);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            layout->addWidget(icon);
            layout->addWidget(text, 1);
            lineRow = area;
            lineRow->setObjectName(u"approvalsLine"_s);
        } else {
            lineRow = row(8, { icon, text });
            lineRow->setObjectName(u"digestLine"_s);
        }
        content->layout()->addWidget(lineRow);
    }
    QWidget* card = menuCard(u"Today"_s, look.date, content);
    card->setObjectName(u"todayCard"_s);
    return card;
}

QWidget* NowTab::nextMeetingCard(const NextMeetingLook& look)
{
    using Kind = NextMeetingLook::Kind;
    CalendarSource* calendar = m_parts.sources.calendar;
    QWidget* content = nullptr;
    switch (look.kind) {
    case Kind::NotConnected: {
        content = column(10);
        content->layout()->addWidget(
            colorText(look.error.isEmpty() ? u"Connect the calendar to show meetings here."_s : look.error, 12,
                      QFont::Normal, QorvTheme::muted()));
        QPushButton* connectButton = button(u"Connect Calendar"_s, u"connectCalendarButton"_s);
        connect(connectButton, &QPushButton::clicked, this, [calendar] {
            if (calendar)
                calendar->requestAccess();
        });
        content->layout()->addWidget(row(0, { connectButton }));
        break;
    }
    case Kind::Denied:
        content = column(8);
        content->layout()->addWidget(
            colorText(u"Calendar access is denied."_s, 12, QFont::Medium, QorvTheme::foreground()));
        content->layout()->addWidget(
            colorText(u"Enable it in system settings to let Pavonet match meetings to CRM contacts."_s, 11.5,
                      QFont::Normal, QorvTheme::muted()));
        break;
    case Kind::Meeting:
        content = meetingDetails(look);
        break;
    case Kind::None:
        content = emptyText(u"No upcoming meetings in the current mirror."_s);
        break;
    }
    QWidget* card = menuCard(u"Next Meeting"_s, look.moving.text(u"cardAccessory"_s), content);
    card->setObjectName(u"nextMeetingCard"_s);
    return card;
}

QWidget* NowTab::meetingDetails(const NextMeetingLook& look)
{
    const CalEvent& event = look.event;
    CalendarSource* calendar = m_parts.sources.calendar;
    auto* content = column(8);
    content->setObjectName(u"meetingDetails"_s);
    auto* titles = column(2);
    titles->layout()->addWidget(colorText(event.title, 13, QFont::DemiBold, QorvTheme::foreground(), 2));
    titles->layout()->addWidget(colorText(look.when, 11.5, QFont::Normal, QorvTheme::muted()));
    QLabel* chip = colorText(QString::number(event.attendees), 11, QFont::DemiBold, QorvTheme::foreground(), 1);
    chip->setObjectName(u"attendeeChip"_s);
    chip->setToolTip(u"Attendees"_s);
    chip->setContentsMargins(7, 3, 7, 3);
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(titles, 1);
    headerLayout->addWidget(chip, 0, Qt::AlignTop);
    content->layout()->addWidget(header);
    if (!event.location.isEmpty()) {
        auto* icon = new SymbolLabel(u"location"_s, QorvTheme::muted(), 11);
        content->layout()->addWidget(
            row(6, { icon, colorText(event.location, 11.5, QFont::Normal, QorvTheme::muted(), 2) }));
    }
    const QString people = CalendarTabController::attendeeSummary(event);
    if (!people.isEmpty()) {
        auto* icon = new SymbolLabel(u"person.2"_s, QorvTheme::muted(), 11);
        QWidget* peopleRow = row(6, { icon, colorText(people, 11.5, QFont::Normal, QorvTheme::muted(), 2) });
        peopleRow->setObjectName(u"attendeeSummary"_s);
        content->layout()->addWidget(peopleRow);
    }
    if (QWidget* briefs = briefRows(look))
        content->layout()->addWidget(briefs);
    content->layout()->addWidget(preparedBrief(look));

    const std::optional<QUrl>& url = look.url;
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    if (url) {
        QPushButton* join = button(u"Join"_s, u"joinButton"_s, u"video.fill"_s, true);
        connect(join, &QPushButton::clicked, this, [this, event] { joinOrOpen(event); });
        actionRow->addWidget(join);
    }
    QPushButton* record = button(look.recording ? u"Stop"_s : u"Record"_s, u"meetingRecordButton"_s,
                                 look.recording ? u"stop.circle"_s : u"record.circle"_s, !url);
    record->setEnabled(look.canRecord);
    connect(record, &QPushButton::clicked, this, [this, title = event.title] { toggleRecording(title); });
    actionRow->addWidget(record);
    if (look.canOpenCalendar) {
        QPushButton* open = button(u"Open Calendar"_s, u"openCalendarButton"_s);
        connect(open, &QPushButton::clicked, calendar, &CalendarSource::openCalendarApp);
        actionRow->addWidget(open);
    }
    QPushButton* refreshButton = button(u"Refresh"_s, u"calendarRefreshButton"_s);
    connect(refreshButton, &QPushButton::clicked, this, [calendar] {
        if (calendar)
            calendar->refresh();
    });
    actionRow->addWidget(refreshButton);
    actionRow->addStretch(1);
    content->layout()->addWidget(actions);
    return content;
}

QWidget* NowTab::briefRows(const NextMeetingLook& look)
{
    if (look.briefs.isEmpty())
        return nullptr;
    auto* box = column(6);
    box->setObjectName(u"briefRows"_s);
    qsizetype aged = 0;
    for (const AttendeeBrief& brief : look.briefs) {
        auto* area = new ClickArea([this, contactId = brief.contactId] {
            NowTabController::openConversation(contactId, m_parts.openMainWindow);
        });
        area->setObjectName(u"briefRow"_s);
        auto* lines = new QVBoxLayout(area);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto* first = new QHBoxLayout;
        first->setSpacing(6);
        first->addWidget(new SymbolLabel(brief.contactId.isEmpty() ? u"person.crop.circle.badge.questionmark"_s
                                                                   : u"person.crop.circle"_s,
                                         QorvTheme::primary(), 11));
        first->addWidget(colorText(brief.name, 11.5, QFont::DemiBold, QorvTheme::foreground(), 1));
        if (brief.deal) {
            QLabel* deal = colorText(*brief.deal, 10, QFont::Medium, QorvTheme::foreground(), 1);
            deal->setContentsMargins(5, 1, 5, 1);
            first->addWidget(deal);
        }
        first->addStretch(1);
        if (brief.lastTs >= 1) {
            QLabel* age = colorText(look.moving.text(u"briefAge"_s, aged++), 10, QFont::Normal, QorvTheme::muted(), 1);
            age->setObjectName(u"briefAge"_s);
            first->addWidget(age);
        }
        lines->addLayout(first);
        if (!brief.lastThreadPreview.isEmpty())
            lines->addWidget(
                colorText(u"Last: "_s + brief.lastThreadPreview, 10.5, QFont::Normal, QorvTheme::muted(), 1));
        if (!brief.noteSnippet.isEmpty())
            lines->addWidget(colorText(u"Note: "_s + brief.noteSnippet, 10.5, QFont::Normal, QorvTheme::muted(), 1));
        box->layout()->addWidget(area);
    }
    return boxed(box);
}

QWidget* NowTab::preparedBrief(const NextMeetingLook& look)
{
    const CalEvent& event = look.event;
    auto* box = column(7);
    box->setObjectName(u"preparedBrief"_s);
    if (const std::optional<QString>& notice = look.notice) {
        QLabel* label = colorText(*notice, 11, QFont::Normal, QorvTheme::systemOrange());
        label->setObjectName(u"prepNotice"_s);
        box->layout()->addWidget(label);
    }
    const std::optional<MeetingPrepCacheRow>& cached = look.cached;
    QPushButton* action = nullptr;
    if (cached) {
        QLabel* summary = colorText(cached->aiSummary, 11.5, QFont::Normal, QorvTheme::foreground());
        summary->setObjectName(u"prepSummary"_s);
        summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->layout()->addWidget(summary);
        box->layout()->addWidget(colorText(u"Cached with "_s + cached->model, 10, QFont::Normal, QorvTheme::muted()));
        action = button(u"Regenerate"_s, u"regenerateButton"_s, u"arrow.clockwise"_s);
        connect(action, &QPushButton::clicked, this, [this, event] { m_parts.prep->prepare(event, true); });
    } else {
        box->layout()->addWidget(
            colorText(u"No prepared brief yet \u2014 appears after Prepare reads LocalDB attendee history."_s, 11.5,
                      QFont::Normal, QorvTheme::muted()));
        action = button(u"Prepare"_s, u"prepareButton"_s, u"sparkles"_s, true);
        connect(action, &QPushButton::clicked, this, [this, event] { m_parts.prep->prepare(event, false); });
    }
    action->setEnabled(look.canPrepare);
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    actionRow->addWidget(action);
    if (look.preparing)
        actionRow->addWidget(spinner());
    actionRow->addStretch(1);
    box->layout()->addWidget(actions);
    return boxed(box);
}

QWidget* NowTab::inboxCard(const InboxLook& look)
{
    const QList<InboxGlanceRow>& rows = look.rows;
    QWidget* content = nullptr;
    if (rows.isEmpty()) {
        content = emptyText(u"No conversations in the local mirror yet."_s);
    } else {
        content = column(0);
        if (const std::optional<QString>& notice = look.notice) {
            QLabel* label = colorText(*notice, 11, QFont::Normal, QorvTheme::systemOrange());
            label->setObjectName(u"glanceNotice"_s);
            label->setContentsMargins(0, 0, 0, 7);
            content->layout()->addWidget(label);
        }
        for (const InboxGlanceRow& glance : rows) {
            QWidget* entry = glanceRow(look, glance);
            entry->setContentsMargins(0, 6, 0, 6);
            content->layout()->addWidget(entry);
            if (glance.id != rows.last().id)
                content->layout()->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.6));
        }
    }
    QWidget* card = menuCard(u"Inbox"_s, NowTabText::inboxAccessory(look.unread), content);
    card->setObjectName(u"inboxCard"_s);
    return card;
}

QWidget* NowTab::glanceRow(const InboxLook& look, const InboxGlanceRow& glance)
{
    const bool unread = glance.unread >= 1;
    auto* open = new ClickArea([this, contactId = glance.contactId] {
        NowTabController::openConversation(contactId, m_parts.openMainWindow);
    });
    open->setObjectName(u"glanceOpen"_s);
    auto* openLayout = new QHBoxLayout(open);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->setSpacing(9);
    auto* bubble = new SymbolLabel(u"bubble.left"_s, unread ? QorvTheme::primary() : QorvTheme::muted(), 13);
    bubble->setFixedWidth(18);
    openLayout->addWidget(bubble, 0, Qt::AlignTop);
    auto* texts = column(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    QLabel* title = colorText(glance.title, 12.5, unread ? QFont::DemiBold : QFont::Medium, QorvTheme::foreground(), 1);
    title->setObjectName(u"glanceTitle"_s);
    titleLine->addWidget(title);
    if (unread) {
        QLabel* badge = colorText(QString::number(glance.unread), 10, QFont::DemiBold, QorvTheme::primary(), 1);
        badge->setObjectName(u"unreadBadge"_s);
        badge->setContentsMargins(5, 1, 5, 1);
        titleLine->addWidget(badge);
    }
    titleLine->addStretch(1);
    static_cast<QVBoxLayout*>(texts->layout())->addLayout(titleLine);
    texts->layout()->addWidget(
        colorText(NowTabText::glanceChannelLine(glance), 11, QFont::Normal, QorvTheme::muted(), 1));
    openLayout->addWidget(texts, 1);

    auto* entry = new QWidget;
    entry->setObjectName(u"glanceRow"_s);
    auto* layout = new QHBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    layout->addWidget(open, 1, Qt::AlignTop);
    if (look.drafting == glance.id) {
        layout->addWidget(spinner(), 0, Qt::AlignTop);
    } else {
        QPushButton* draft = button(u"Draft"_s, u"draftButton"_s, u"sparkles"_s);
        draft->setToolTip(u"AI-draft a reply \u2014 it queues in Approvals, nothing sends without you"_s);
        draft->setEnabled(!look.drafting);
        connect(draft, &QPushButton::clicked, this, [this, glance] { m_parts.controller->aiDraftReply(glance); });
        layout->addWidget(draft, 0, Qt::AlignTop);
    }
    return entry;
}

QWidget* NowTab::recordingCard(const RecordingLook& look)
{
    CallStatusSource* calls = m_parts.sources.callStatus;
    const bool recording = look.recording;
    const bool controllable = look.controllable;
    auto* content = column(8);
    QWidget* status = statusRow(recording ? u"record.circle.fill"_s : u"waveform"_s,
                                recording ? look.moving.text(u"recordingClock"_s) : u"Manual mic recording"_s,
                                look.statusText, recording ? QorvTheme::systemRed() : QorvTheme::primary());
    // The clock moves on in this label while the card stays.
    if (recording)
        status->findChild<QLabel*>()->setObjectName(u"recordingClock"_s);
    content->layout()->addWidget(status);
    auto* systemAudio = new QCheckBox(u"Capture system audio"_s);
    systemAudio->setObjectName(u"systemAudioSwitch"_s);
    systemAudio->setFont(AppFont::ui(12));
    systemAudio->setChecked(look.audioOn);
    systemAudio->setEnabled(controllable && !recording);
    connect(systemAudio, &QCheckBox::toggled, this, [calls](bool on) {
        if (calls)
            calls->setSystemAudioEnabled(on);
    });
    content->layout()->addWidget(systemAudio);
    const bool audioOn = look.audioOn;
    content->layout()->addWidget(statusRow(u"speaker.wave.2"_s, audioOn ? u"System audio on"_s : u"System audio off"_s,
                                           look.audioStatus, audioOn ? QorvTheme::systemBlue() : QorvTheme::muted()));
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    QPushButton* main = button(recording ? u"Stop"_s : u"Record"_s, u"recordButton"_s,
                               recording ? u"stop.fill"_s : u"record.circle"_s, true);
    main->setEnabled(controllable);
    const QString title = look.title;
    connect(main, &QPushButton::clicked, this, [calls, recording, title] {
        if (!calls)
            return;
        if (recording)
            calls->stopRecording();
        else
            calls->startRecording(title);
    });
    actionRow->addWidget(main);
    if (recording) {
        QPushButton* cancel = button(u"Cancel"_s, u"cancelRecordingButton"_s);
        connect(cancel, &QPushButton::clicked, this, [calls] { calls->cancelRecording(); });
        actionRow->addWidget(cancel);
    }
    QPushButton* refreshButton = button(u"Refresh"_s, u"recordingRefreshButton"_s);
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        if (m_parts.stores.calls)
            m_parts.stores.calls->refresh();
        if (m_parts.sources.callStatus)
            m_parts.sources.callStatus->refresh();
    });
    actionRow->addWidget(refreshButton);
    actionRow->addStretch(1);
    content->layout()->addWidget(actions);
    QWidget* card = menuCard(u"Recording"_s, look.phase, content);
    card->setObjectName(u"recordingCard"_s);
    return card;
}

QWidget* NowTab::autoRecordCard(const AutoRecordLook& look)
{
    CallStatusSource* calls = m_parts.sources.callStatus;
    const CallRecordingRuleRow& rule = look.rule;
    const bool controllable = look.controllable;
    auto* content = column(10);
    auto* enabled = new QCheckBox(u"Calendar meetings"_s);
    enabled->setObjectName(u"autoRecordSwitch"_s);
    enabled->setChecked(rule.enabled);
    enabled->setEnabled(controllable);
    connect(enabled, &QCheckBox::toggled, this, [calls](bool on) { calls->setAutoRecordEnabled(on); });
    content->layout()->addWidget(enabled);
    auto* requireApp = new QCheckBox(u"Require meeting app"_s);
    requireApp->setObjectName(u"requireAppSwitch"_s);
    requireApp->setChecked(rule.requireMeetingApp);
    requireApp->setEnabled(controllable);
    connect(requireApp, &QCheckBox::toggled, this, [calls](bool on) { calls->setRequireMeetingApp(on); });
    content->layout()->addWidget(requireApp);

    // Each press steps from the rule as it stands, not as this card drew it: a second click before the card is drawn
    // again steps once more.
    // A screen reader says what each step changes: the buttons show only "−" and "+".
    auto stepper = [&](const QString& name, const QString& text, const QStringList& says, int value, int maximum,
                       std::function<int(const CallRecordingRuleRow&)> read, std::function<void(int)> apply) {
        QLabel* label = colorText(text, 12, QFont::Normal, QorvTheme::foreground(), 1);
        label->setObjectName(name + u"Label"_s);
        QPushButton* down = button(u"\u2212"_s, name + u"Down"_s);
        QPushButton* up = button(u"+"_s, name + u"Up"_s);
        down->setAccessibleName(says.at(0));
        up->setAccessibleName(says.at(1));
        down->setEnabled(controllable && value > 0);
        up->setEnabled(controllable && value < maximum);
        for (QPushButton* step : { down, up })
            SinglePress::countEveryPress(step);
        connect(down, &QPushButton::clicked, this,
                [calls, read, apply] { apply(qMax(0, read(calls->autoRecordRule()) - 60)); });
        connect(up, &QPushButton::clicked, this,
                [calls, read, apply, maximum] { apply(qMin(maximum, read(calls->autoRecordRule()) + 60)); });
        content->layout()->addWidget(row(6, { label, down, up }));
    };
    stepper(
        u"lead"_s, u"Start "_s + NowTabText::formatRuleSeconds(rule.startLeadSeconds) + u" before"_s,
        { u"Start one minute later"_s, u"Start one minute earlier"_s }, rule.startLeadSeconds, 600,
        [](const CallRecordingRuleRow& now) { return now.startLeadSeconds; },
        [calls](int seconds) { calls->setStartLeadSeconds(seconds); });
    stepper(
        u"grace"_s, u"Stop "_s + NowTabText::formatRuleSeconds(rule.stopGraceSeconds) + u" after"_s,
        { u"Stop one minute sooner"_s, u"Stop one minute later"_s }, rule.stopGraceSeconds, 1800,
        [](const CallRecordingRuleRow& now) { return now.stopGraceSeconds; },
        [calls](int seconds) { calls->setStopGraceSeconds(seconds); });

    const QString& matched = look.matched;
    content->layout()->addWidget(statusRow(rule.enabled ? u"calendar.badge.clock"_s : u"calendar.badge.minus"_s,
                                           matched.isEmpty() ? u"No matched meeting"_s : matched, look.status,
                                           rule.enabled ? QorvTheme::primary() : QorvTheme::muted()));
    const QStringList& apps = look.apps;
    if (!apps.isEmpty()) {
        QLabel* names = colorText(apps.join(dot), 11.5, QFont::Normal, QorvTheme::muted(), 2);
        names->setObjectName(u"meetingApps"_s);
        content->layout()->addWidget(names);
    }
    QPushButton* refreshButton = button(u"Refresh"_s, u"autoRecordRefreshButton"_s);
    connect(refreshButton, &QPushButton::clicked, this, [calls] {
        if (calls)
            calls->refreshAutoRecorder();
    });
    content->layout()->addWidget(row(0, { refreshButton }));
    QWidget* card = menuCard(u"Auto-Record"_s, rule.enabled ? u"On"_s : u"Off"_s, content);
    card->setObjectName(u"autoRecordCard"_s);
    return card;
}

QWidget* NowTab::crmQueueCard(const CrmQueueLook& look)
{
    QWidget* content = nullptr;
    if (look.drafts.isEmpty() && look.proposals.isEmpty()) {
        content = emptyText(u"No pending CRM proposals or outbound drafts."_s);
    } else {
        content = column(10);
        for (const CRMUpdateProposalRow& proposal : look.proposals)
            content->layout()->addWidget(new ProposalRow(proposal, m_parts.proposals));
        for (const PendingDraft& draft : look.drafts) {
            const QString status = draft.status.toLower();
            const ThemeColor color = status == u"failed"_s ? QorvTheme::systemRed()
                : status == u"sending"_s                   ? QorvTheme::muted()
                                                           : QorvTheme::primary();
            QWidget* draftRow = statusRow(u"paperplane"_s, draft.title.isEmpty() ? draft.externalId : draft.title,
                                          draft.statusLabel() + u" - "_s + OutsideText::shown(draft.body), color);
            draftRow->setObjectName(u"draftRow"_s);
            content->layout()->addWidget(draftRow);
        }
        QPushButton* review = button(u"Review all in Approvals"_s, u"reviewApprovalsButton"_s);
        review->setFont(AppFont::ui(11.5));
        connect(review, &QPushButton::clicked, this, [this] { m_parts.state->setTab(MenuTab::Approvals); });
        content->layout()->addWidget(row(0, { review }));
    }
    QWidget* card = menuCard(u"CRM Queue"_s, look.accessory, content);
    card->setObjectName(u"crmQueueCard"_s);
    return card;
}

QWidget* NowTab::agentsAndSyncCard(const AgentsLook& look)
{
    auto isLive
        = [](const WorkAgentRecord& agent) { return agent.status == u"live"_s || agent.status == u"running"_s; };
    auto* content = column(8);
    if (look.sessionExpired) {
        auto* icon = new SymbolLabel(u"exclamationmark.triangle.fill"_s, QorvTheme::systemOrange(), 13);
        icon->setFixedWidth(16);
        auto* texts = column(1);
        texts->layout()->addWidget(
            colorText(u"Web session expired \u2014 sync is down"_s, 11.5, QFont::DemiBold, QorvTheme::foreground(), 1));
        texts->layout()->addWidget(colorText(u"LinkedIn/web inbox can't mirror until you sign in again."_s, 10.5,
                                             QFont::Normal, QorvTheme::muted()));
        QPushButton* signIn = button(u"Sign In"_s, u"sessionSignInButton"_s);
        connect(signIn, &QPushButton::clicked, this, [this] {
            if (m_parts.openMainWindow)
                m_parts.openMainWindow();
            AppNotifications::post(NotificationName::openSettings);
        });
        auto* banner = new QWidget;
        banner->setObjectName(u"sessionBanner"_s);
        auto* bannerRow = new QHBoxLayout(banner);
        bannerRow->setContentsMargins(0, 0, 0, 0);
        bannerRow->setSpacing(8);
        bannerRow->addWidget(icon);
        bannerRow->addWidget(texts, 1);
        bannerRow->addWidget(signIn);
        content->layout()->addWidget(banner);
        content->layout()->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.6));
    }
    if (look.agents.isEmpty()) {
        content->layout()->addWidget(emptyText(u"No registered agents yet."_s));
    } else {
        for (qsizetype i = 0; i < look.agents.size(); ++i) {
            const WorkAgentRecord& agent = look.agents.at(i);
            auto* texts = column(1);
            texts->layout()->addWidget(colorText(agent.displayName() + dot + agent.module.toUpper(), 11.5,
                                                 QFont::Medium, QorvTheme::foreground(), 1));
            texts->layout()->addWidget(colorText(agent.currentTask.isEmpty() ? agent.status : agent.currentTask, 10.5,
                                                 QFont::Normal, QorvTheme::muted(), 1));
            auto* agentRow = new QWidget;
            agentRow->setObjectName(u"agentRow"_s);
            auto* layout = new QHBoxLayout(agentRow);
            layout->setContentsMargins(0, 4, 0, 4);
            layout->setSpacing(8);
            layout->addWidget(isLive(agent) ? circle(QorvTheme::systemGreen(), 7) : circle(QorvTheme::muted(), 7, 0.5));
            layout->addWidget(texts, 1);
            QLabel* heartbeat
                = colorText(look.moving.text(u"heartbeatAge"_s, i), 10, QFont::Normal, QorvTheme::muted(), 1);
            heartbeat->setObjectName(u"heartbeatAge"_s);
            layout->addWidget(heartbeat);
            content->layout()->addWidget(agentRow);
        }
    }
    if (!look.syncs.isEmpty()) {
        content->layout()->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.6));
        for (qsizetype i = 0; i < look.syncs.size(); ++i) {
            const SyncHealthRow& sync = look.syncs.at(i);
            QString symbol = u"hourglass"_s;
            ThemeColor color = QorvTheme::muted();
            // A run that ended but left an error behind is a warning, never a green check.
            const bool warned = sync.status == u"error"_s || (sync.status == u"ok"_s && !sync.lastError.isEmpty());
            if (sync.status == u"ok"_s && !warned) {
                symbol = u"checkmark.circle"_s;
                color = QorvTheme::systemGreen();
            } else if (warned) {
                symbol = u"exclamationmark.triangle"_s;
                color = QorvTheme::systemOrange();
            } else if (sync.status == u"running"_s) {
                symbol = u"arrow.triangle.2.circlepath"_s;
            }
            auto* icon = new SymbolLabel(symbol, color, 10);
            icon->setFixedWidth(14);
            QLabel* when = colorText(look.moving.text(u"syncedAge"_s, i), 10, QFont::Normal,
                                     warned ? QorvTheme::systemOrange() : QorvTheme::muted(), 1);
            when->setObjectName(u"syncedAge"_s);
            QWidget* syncRow = row(6, { icon, colorText(sync.source, 11, QFont::Normal, QorvTheme::foreground(), 1) });
            static_cast<QHBoxLayout*>(syncRow->layout())->addWidget(when);
            syncRow->setObjectName(u"syncRow"_s);
            syncRow->setContentsMargins(0, 1, 0, 1);
            syncRow->setToolTip(sync.lastError.isEmpty() ? sync.status : sync.lastError);
            content->layout()->addWidget(syncRow);
        }
    }
    QWidget* card = menuCard(u"Agents & Sync"_s, look.live >= 1 ? u"%1 live"_s.arg(look.live) : u"idle"_s, content);
    card->setObjectName(u"agentsCard"_s);
    return card;
}

QWidget* NowTab::workConsoleCard()
{
    struct Entry
    {
        QString title;
        QString icon;
        QString area;
    };
    const Entry entries[] = {
        { u"Jex"_s, u"sparkles"_s, u"jex"_s },   { u"DEV"_s, u"waveform.path.ecg"_s, u"dev"_s },
        { u"GTM"_s, u"target"_s, u"gtm"_s },     { u"CX"_s, u"person.2"_s, u"cx"_s },
        { u"Ops"_s, u"building.2"_s, u"ops"_s },
    };
    auto* content = column(10);
    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(8);
    int index = 0;
    for (const Entry& entry : entries) {
        auto* consoleButton = new QPushButton(entry.title);
        consoleButton->setObjectName(u"consoleButton_"_s + entry.area);
        consoleButton->setFont(AppFont::ui(12, QFont::DemiBold));
        // The card is built once; its icons are drawn again when the appearance changes.
        ThemeTint::follow(consoleButton, u"icon"_s, [consoleButton, icon = entry.icon](Appearance appearance) {
            consoleButton->setIcon(Icon::icon(icon, QorvTheme::foreground().resolve(appearance)));
        });
        consoleButton->setMinimumHeight(34);
        connect(consoleButton, &QPushButton::clicked, this,
                [this, area = entry.area] { WorkConsoleShortcuts::open(area, m_parts.openMainWindow); });
        gridLayout->addWidget(consoleButton, index / 2, index % 2);
        ++index;
    }
    content->layout()->addWidget(grid);
    content->layout()->addWidget(
        colorText(u"Opens the relevant terminal/context console and remembers the last area."_s, 11.5, QFont::Normal,
                  QorvTheme::muted()));
    QWidget* card = menuCard(u"Work Console"_s, u"terminal + agents"_s, content);
    card->setObjectName(u"workConsoleCard"_s);
    return card;
}

QWidget* NowTab::engineCard(const EnginesLook& look)
{
    EngineManager* engine = m_parts.stores.engine;
    auto* content = column(8);
    for (const EnginesLook::Row& shown : look.rows) {
        const Account& account = shown.account;
        const EngineLook engineShown = engineLook(shown.status);
        const Channel channel
            = channelFromRawValue(account.channelRaw.value_or(u"WHATSAPP"_s)).value_or(Channel::WhatsApp);
        auto* texts = column(1);
        texts->layout()->addWidget(colorText(account.name, 12, QFont::Medium, QorvTheme::foreground(), 1));
        texts->layout()->addWidget(colorText(PlatformStyle::fullName(channelRawValue(channel)) + dot + engineShown.text,
                                             11, QFont::Normal, QorvTheme::muted(), 1));
        const bool running = shown.running;
        QPushButton* toggle = button(running ? u"Stop"_s : u"Start"_s, u"engineButton"_s);
        connect(toggle, &QPushButton::clicked, this, [engine, account, running] {
            if (!engine)
                return;
            if (running)
                engine->stop(account);
            else
                engine->start(account);
        });
        auto* accountRow = new QWidget;
        accountRow->setObjectName(u"engineRow"_s);
        auto* layout = new QHBoxLayout(accountRow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(circle(engineShown.color, 8));
        layout->addWidget(texts, 1);
        layout->addWidget(toggle);
        content->layout()->addWidget(accountRow);
    }
    QWidget* card = menuCard(u"Pavonet Engines"_s, QString::number(look.running) + u" running"_s, content);
    card->setObjectName(u"engineCard"_s);
    return card;
}
