#include "menubar/ResourceMonitor.h"

ResourceMonitor::ResourceMonitor(QObject* parent)
    : QObject(parent)
{
}
