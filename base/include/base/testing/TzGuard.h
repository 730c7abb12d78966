#pragma once
// For test programs: runs a scope in another time zone (a TZ value such as
// "Asia/Shanghai" or "CST-8") and puts the old one back at its end.
#include <cstdlib>
#include <ctime>
#include <string>

struct TzGuard {
    explicit TzGuard(const char* tz)
    {
        const char* old = std::getenv("TZ");
        had = old != nullptr;
        if (had)
            saved = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TzGuard()
    {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TzGuard(const TzGuard&) = delete;
    TzGuard& operator=(const TzGuard&) = delete;

    bool had = false;
    std::string saved;
};
