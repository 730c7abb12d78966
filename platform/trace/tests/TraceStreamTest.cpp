/*
 * Drives the trace stream through its free functions and checks what comes out. A line is opened
 * with TraceBegin, filled with << and ended with TraceWrite, while TracePrintf fills and ends one
 * in a single call. Results are read from the stream's own text before the write, or from the log
 * file after it. Level, flags and path outlive a case, so each case sets what it needs on top of
 * the fixture's reset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "TraceFixture.h"
#include "base/TextConv.h"
#include "trace/TraceStream.h"

namespace fs = std::filesystem;

namespace {

using tracetest::Lines;
using tracetest::Today;
using Trace = tracetest::TraceFixture;

TEST_F(Trace, InitMakesTheDayFileInTheLogFolderAndLinesCarryTheFlagsPrefixes)
{
    int boxes = 0;
    ASSERT_TRUE(TraceInit(FSPath2WCS(temp.Path()), [&](const std::wstring&, const std::wstring&) { ++boxes; }));
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(TraceGetLevel(), 6);
    EXPECT_EQ(TraceGetFlags(), TRACE_TIME | TRACE_SOURCE | TRACE_LOGFILE);
    const std::string day = Today();
    const std::string file = temp.Path() + "/日志文件/" + day + ".log";
    EXPECT_TRUE(fs::is_directory(temp.Path() + "/日志文件"));
    EXPECT_EQ(TraceGetLogPath(), file);

    EXPECT_TRUE(TraceLevelEnabled(6));
    // The set level itself still passes, the next one does not; the level 7 line below therefore
    // adds nothing to the file.
    EXPECT_FALSE(TraceLevelEnabled(7));
    KV_TRACE(1, "RORIZ %s\n", "ok");
    KV_TRACE(7, "not written\n");
    TraceSetFlags(TraceGetFlags() | TRACE_LEVEL);
    TracePrintf(TraceBegin(3, "Audio.cpp", 12), "level %d\n", 3);
    // With the prefix flags gone only the text itself reaches the file.
    TraceSetFlags(TRACE_LOGFILE);
    CTraceStream& s = TraceBegin(2, "x.cpp", 1);
    s << "bare" << '\n';
    TraceWrite(s);

    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    // The source line is matched as any number, so edits above the KV_TRACE call do not break the
    // case.
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d:\d\d\d .*TraceStreamTest\.cpp\( \d+ \) RORIZ ok)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d\d:\d\d:\d\d:\d\d\d 3 Audio\.cpp\( 12 \) level 3)")))
        << lines[1];
    EXPECT_EQ(lines[2], "bare");
    // A second init keeps the folder and the file.
    ASSERT_TRUE(TraceInit(FSPath2WCS(temp.Path()), {}));
    // Still 3: the second init neither truncates the day file nor adds a line.
    EXPECT_EQ(Lines(file).size(), 3u);
}

TEST_F(Trace, FolderThatCannotBeMadeShowsTheErrorBox)
{
    // A file where the program's folder should be: the log folder cannot be
    // made below it.
    const std::string blocker = temp / "plain-file";
    // The temporary stream closes at the end of the statement, so the file exists before TraceInit
    // runs.
    std::ofstream(blocker) << "x";
    std::wstring text, title;
    // A folder that cannot be made is reported through the callback only; the result is still
    // true. An empty folder name gives false.
    ASSERT_TRUE(TraceInit(FSPath2WCS(blocker) + L"/", [&](const std::wstring& t, const std::wstring& c) {
        text = t;
        title = c;
    }));
    EXPECT_EQ(text, L"创建文件夹失败");
    EXPECT_EQ(title, L"错误");
    // The line that cannot be written is dropped.
    KV_TRACE(1, "lost\n");
    EXPECT_FALSE(TraceInit(L"", {}));
}

TEST_F(Trace, ValuesAreWrittenAsTheirFormats)
{
    TraceSetLevel(6);
    struct Case {
        std::function<void(CTraceStream&)> put;
        const char* text;
    } cases[] = {
        {[](CTraceStream& s) { s << 'x'; }, "x"},
        {[](CTraceStream& s) { s << true << false; }, "truefalse"},
        {[](CTraceStream& s) { s << static_cast<short>(-5) << static_cast<unsigned short>(65535); }, "-565535"},
        {[](CTraceStream& s) { s << -7 << 4000000000u; }, "-74000000000"},
        {[](CTraceStream& s) { s << -8L << 9UL; }, "-89"},
        {[](CTraceStream& s) { s << -9000000000LL; }, "-9000000000"},
        {[](CTraceStream& s) { s << 1.5f << ' ' << 2.25; }, "1.500000 2.250000"},
        {[](CTraceStream& s) { s << static_cast<const char*>(nullptr) << "!"; }, "NULL!"},
    };
    // No flags are set, so the text has no prefix, and values get no separator: -5 then 65535
    // reads "-565535".
    for (const Case& c : cases) {
        CTraceStream& s = TraceBegin(1, "f", 1);
        c.put(s);
        EXPECT_STREQ(s.Text(), c.text);
        TraceWrite(s);
    }
}

TEST_F(Trace, LongTextIsCutToTheBuffer)
{
    CTraceStream& s = TraceBegin(1, "f", 1);
    const std::string big(5000, 'a');
    s << big;
    // The 5000 characters overfill the buffer, whose last place is left for the terminator.
    EXPECT_EQ(s.Length(), static_cast<int>(CTraceStream::kBufferSize) - 1);
    TraceWrite(s);

    const std::string file = temp / "t.log";
    TraceSetFlags(TRACE_LOGFILE);
    TraceSetLogPath(file);
    TracePrintf(TraceBegin(1, "f", 1), "%s", big.c_str());
    // TracePrintf has its own, fixed limit of 512 characters.
    EXPECT_EQ(Lines(file).at(0).size(), 512u);
}

TEST_F(Trace, LinesOfTwoThreadsNeverMix)
{
    const std::string file = temp / "threads.log";
    TraceSetLevel(6);
    TraceSetFlags(TRACE_TIME | TRACE_SOURCE | TRACE_LOGFILE);
    TraceSetLogPath(file);
    auto writer = [](char mark) {
        for (int i = 0; i < 500; ++i) {
            CTraceStream& s = TraceBegin(1, "w.cpp", i);
            for (int k = 0; k < 40; ++k)
                s << mark;
            s << ' ' << i << '\n';
            TraceWrite(s);
        }
    };
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    a.join();
    b.join();
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 1000u);
    // The backreference ties the text to its prefix: a line opened with 7 must also end in 7, with
    // 40 equal marks between.
    const std::regex whole(R"(\d\d:\d\d:\d\d:\d\d\d w\.cpp\( (\d+) \) (A{40}|B{40}) \1)");
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

}  // namespace
