#pragma once

#include "base/Result.h"

#include <QString>
#include <QTimer>

#include <utility>

// Hands `done` the failure on the next turn of the event loop, so a caller never sees its callback run before the
// request call returns.
template<typename Done> void failLater(Done done, const QString& reason)
{
    QTimer::singleShot(0, [done = std::move(done), reason] { done(Failure { reason }); });
}
