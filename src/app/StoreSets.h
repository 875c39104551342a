#pragma once

#include "menubar/MenuBarStores.h"

class AccountStore;
class AppData;
class ApprovalsStore;
class CalendarStore;
class CallRecorder;
class EngineManager;
class MeetingAutoRecorder;
class ResourceMonitor;
class SessionStore;
class SyncClient;
class WebSync;

// The stores each view tree may use. All trees share the same instances, owned by the application object; a tree
// gets a plain pointer only to the stores of its own set, so the main window cannot reach the approvals store and the
// tray cannot reach the data source or the sync stores.

struct MainWindowStores
{
    AccountStore* store;
    EngineManager* engine;
    AppData* data;
    CalendarStore* calendar;
    SessionStore* session;
    SyncClient* sync;
    WebSync* webSync;
    ResourceMonitor* resources;
    CallRecorder* calls;
    MeetingAutoRecorder* autoRecorder;
};
