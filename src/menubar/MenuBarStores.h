#pragma once

class AccountStore;
class ApprovalsStore;
class CalendarStore;
class CallRecorder;
class EngineManager;
class MeetingAutoRecorder;
class ResourceMonitor;
class SessionStore;

// The stores the tray's two view trees may use, handed in by the application object (see app/StoreSets.h).

struct MenuBarPanelStores
{
    AccountStore* store;
    EngineManager* engine;
    CalendarStore* calendar;
    ResourceMonitor* resources;
    CallRecorder* calls;
    MeetingAutoRecorder* autoRecorder;
    ApprovalsStore* approvals;
    SessionStore* session;
};

struct MenuBarLabelStores
{
    CalendarStore* calendar;
    EngineManager* engine;
    ResourceMonitor* resources;
    CallRecorder* calls;
    MeetingAutoRecorder* autoRecorder;
    ApprovalsStore* approvals;
};
