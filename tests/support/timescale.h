// The tests' bounds on how long a program or a call may take guard against a
// hang; they are no speed checks. Under an emulator everything runs several
// times slower, so SENDA_TEST_TIME_SCALE (make test-arm64 sets it) stretches
// every such bound.
#pragma once

#include <chrono>
#include <cstdlib>

inline int TimeScale()
{
    const char* value = std::getenv("SENDA_TEST_TIME_SCALE");
    const int scale = value ? std::atoi(value) : 1;
    return scale > 0 ? scale : 1;
}

template <class Rep, class Period>
std::chrono::duration<Rep, Period> Scaled(std::chrono::duration<Rep, Period> bound)
{
    return bound * TimeScale();
}

// For the calls that take seconds or milliseconds as a plain number.
inline int Scaled(int bound)
{
    return bound * TimeScale();
}
