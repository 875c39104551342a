#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The test suite runs every benchmark once as a smoke check (PAVONET_BENCH_SMOKE=1, see tests/bench-smoke): on a
// hundredth of the data and with one iteration each, so a benchmark that no longer runs, or no longer prints its
// figure, is caught without a timing target. The figures of such a run mean nothing.
namespace BenchSmoke {

inline bool on()
{
    static const bool smoke = [] {
        const char* value = std::getenv("PAVONET_BENCH_SMOKE");
        return value && std::strcmp(value, "1") == 0;
    }();
    return smoke;
}

// A size: a hundredth of it in a smoke run, and never less than `least`.
template<typename T> T scaled(T size, T least = 1)
{
    return on() ? std::max<T>(least, size / 100) : size;
}

// An iteration count: one in a smoke run.
inline int iterations(int count)
{
    return on() ? 1 : count;
}

} // namespace BenchSmoke
