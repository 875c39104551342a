#pragma once

#include <QObject>

// Process and memory snapshots for the tray panel.
class ResourceMonitor final : public QObject
{
    Q_OBJECT

public:
    explicit ResourceMonitor(QObject* parent = nullptr);
};
