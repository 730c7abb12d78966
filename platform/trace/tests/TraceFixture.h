#pragma once
// Tests of a trace: each case starts and ends with the stream as loading
// leaves it (off, no flags, no file) and has a fresh folder; the lines of a
// log file and the name of today's.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "trace/TraceStream.h"

namespace tracetest {

inline std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// "YYYYMMDD", local time.
inline std::string Today()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof(buf), "%Y%m%d", &tm);
    return buf;
}

class TraceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TraceSetLevel(0);
        TraceSetFlags(0);
        TraceSetLogPath("");
    }
    void TearDown() override { SetUp(); }

    CTempFolder temp;
};

}  // namespace tracetest
