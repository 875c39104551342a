#pragma once

#include <QString>
#include <QStringList>

// The texts of `parts` that are not empty, in order, joined by " · " (a blank, a middle dot and a blank): a missing
// part leaves no separator behind.
QString joinedParts(const QStringList& parts);
