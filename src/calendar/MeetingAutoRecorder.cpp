#include "calendar/MeetingAutoRecorder.h"

MeetingAutoRecorder::MeetingAutoRecorder(QObject* parent)
    : QObject(parent)
{
}
