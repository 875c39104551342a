#include "web/SyncClient.h"

SyncClient::SyncClient(QObject* parent)
    : QObject(parent)
{
}
