#pragma once

#include <QObject>

// Holds the data source over the shared database connection for the main window's screens.
class AppData final : public QObject
{
    Q_OBJECT

public:
    explicit AppData(QObject* parent = nullptr);
};
