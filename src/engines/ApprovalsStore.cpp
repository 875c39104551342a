#include "engines/ApprovalsStore.h"

ApprovalsStore::ApprovalsStore(QObject* parent)
    : QObject(parent)
{
}
