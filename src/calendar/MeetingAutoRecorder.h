#pragma once

#include <QObject>

// Starts and stops call recordings by the user's calendar rule.
class MeetingAutoRecorder final : public QObject
{
    Q_OBJECT

public:
    explicit MeetingAutoRecorder(QObject* parent = nullptr);
};
