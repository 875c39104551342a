#pragma once

class AccountStore;
class CalendarSource;
class CallStatusSource;
class DictationSwitch;
class ApprovalsStore;
class CalendarStore;
class CallRecorder;
class DraftDispatcher;
class EngineManager;
class JexAI;
class JexDraftService;
class LocalDB;
class MeetingAutoRecorder;
class ResourceMonitor;
class SessionStore;

// The stores the tray's two view trees may use, handed in by the application object (see app/StoreSets.h).

struct MenuBarPanelStores
{
    AccountStore* store;
    EngineManager* engine;
    DraftDispatcher* dispatcher;
    CalendarStore* calendar;
    ResourceMonitor* resources;
    CallRecorder* calls;
    MeetingAutoRecorder* autoRecorder;
    ApprovalsStore* approvals;
    SessionStore* session;
    // The application's database connection.
    LocalDB* db;
    // The assistant and its reply drafting.
    const JexAI* ai;
    JexDraftService* drafts;
};

struct MenuBarLabelStores
{
    CalendarStore* calendar;
    EngineManager* engine;
    DraftDispatcher* dispatcher;
    ResourceMonitor* resources;
    CallRecorder* calls;
    MeetingAutoRecorder* autoRecorder;
    ApprovalsStore* approvals;
};

// What the tray reads of the calendar, the recorders and dictation through the menu bar's own interfaces; shared by
// the label and the panel. Absent members are made by the panel (the database's mirror, the recorder at rest) or,
// for dictation, leave the row switched off.
struct MenuBarSources
{
    CalendarSource* calendar = nullptr;
    CallStatusSource* callStatus = nullptr;
    DictationSwitch* dictation = nullptr;
};
