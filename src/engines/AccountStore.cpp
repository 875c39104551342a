#include "engines/AccountStore.h"

AccountStore::AccountStore(QObject* parent)
    : QObject(parent)
{
}
