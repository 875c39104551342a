#pragma once

#include "base/Result.h"

#include <optional>

// Keeps the one outcome an assistant callback delivers, for QTRY_VERIFY(catcher.arrived()).
template<class T> struct AnswerCatcher
{
    std::optional<Result<T>> outcome;
    int calls = 0;

    auto callback()
    {
        return [this](Result<T> result) {
            ++calls;
            outcome.emplace(std::move(result));
        };
    }
    bool arrived() const { return outcome.has_value(); }
};
