#pragma once
// What the benchmark programs that compare with a limit share: times in
// milliseconds, percentiles of samples, and a PASS or FAIL line per limit
// whose failures make the program's exit status.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

inline int& Failures()
{
    static int failures = 0;
    return failures;
}

inline void Check(bool ok, const char* what)
{
    std::printf("  %s: %s\n", ok ? "PASS" : "FAIL", what);
    if (!ok)
        ++Failures();
}

}  // namespace bench
