#include "app/AppData.h"

AppData::AppData(QObject* parent)
    : QObject(parent)
{
}
