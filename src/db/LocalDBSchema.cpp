#include "db/LocalDB.h"

void LocalDB::applySchema() { }
