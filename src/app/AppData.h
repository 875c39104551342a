#pragma once

#include "db/LocalDataSource.h"

#include <QObject>

#include <optional>

// Holds the data source over the shared database connection for the main window's screens; none until the start-up
// sequence hands it over. Setting it notifies nobody: screens read it when they are built.
class AppData final : public QObject
{
    Q_OBJECT

public:
    explicit AppData(QObject* parent = nullptr);

    const std::optional<LocalDataSource>& local() const { return m_local; }
    void setLocal(const LocalDataSource& source) { m_local = source; }

private:
    std::optional<LocalDataSource> m_local;
};
