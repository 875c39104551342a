#include "AI/CallRecorder.h"

#include <QDebug>

CallRecorder::CallRecorder(QObject* parent)
    : QObject(parent)
{
}

void CallRecorder::stopForQuit()
{
    qInfo("CallRecorder.stopForQuit: no recording running");
}
