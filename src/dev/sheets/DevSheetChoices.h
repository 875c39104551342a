#pragma once

#include <QList>
#include <QString>

// One button of a sheet's choice row: the value it writes and the label it shows.
struct DevChoice
{
    QString value;
    QString label;

    bool operator==(const DevChoice&) const = default;
};

// The fixed choice rows of the workspace's sheets, in the order their buttons stand.
class DevSheetChoices final
{
public:
    DevSheetChoices() = delete;

    static const QList<DevChoice>& quickGroups();
    static const QList<DevChoice>& hosts();
    static const QList<DevChoice>& projectStatuses();
    static const QList<DevChoice>& askTargets();
    static const QList<DevChoice>& askUrgencies();
    static const QList<DevChoice>& orderTargets();
};
