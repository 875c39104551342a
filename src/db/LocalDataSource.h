#pragma once

class LocalDB;

// The data source the main window's screens read through: the application's one connection, owned by the engine
// manager for the whole run.
struct LocalDataSource
{
    LocalDB* db = nullptr;
};
