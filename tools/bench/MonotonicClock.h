#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>

// The benchmark's tools time on the monotonic clock, in microseconds, so that
// their figures agree with each other.
inline std::int64_t nowUs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

inline void sleepUntilUs(std::int64_t us)
{
    timespec ts {};
    ts.tv_sec = us / 1000000;
    ts.tv_nsec = (us % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) { }
}
