#pragma once

#include "menubar/MenuBarStatus.h"

#include <QDateTime>
#include <QList>

#include <optional>

class AccountStore;
class ApprovalsStore;
class CalendarSource;
class CallRecorder;
class CallStatusSource;
class DraftDispatcher;
class EngineManager;
class ResourceMonitor;

// Fills a MenuBarStatus from the stores' published values: in-memory reads only, cheap enough for every change of
// a store. Any store may be absent. The GUI thread only.
class MenuBarStatusReader final
{
public:
    MenuBarStatusReader() = delete;

    struct Stores
    {
        EngineManager* engine = nullptr;
        DraftDispatcher* dispatcher = nullptr;
        ResourceMonitor* resources = nullptr;
        CallRecorder* calls = nullptr;
        ApprovalsStore* approvals = nullptr;
        AccountStore* accounts = nullptr;
        CalendarSource* calendar = nullptr;
        CallStatusSource* callStatus = nullptr;
    };

    static MenuBarStatus read(const Stores& stores, const QDateTime& now);
    // Accounts whose engine process exists and runs.
    static int runningAccounts(const AccountStore* accounts, const EngineManager* engine);
};
