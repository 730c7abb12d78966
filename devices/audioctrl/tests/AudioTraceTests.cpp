// The audio library's debug trace: started by InitAudioIO, not at load; its
// folder made without a message box, and when that fails the trace stays
// off with one line on standard error.
#include "AudioTrace.h"

#include "TraceFixture.h"
#include "audiotest/VirtualAudioBackend.h"
#include "base/TextConv.h"
#include "interfaces/AudioCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tracetest::Lines;

std::string DayFile(const std::string& programFolder)
{
    return programFolder + "/日志文件/" + tracetest::Today() + ".log";
}

// Every case starts from the trace as loading leaves it: off.
using AudioTrace = tracetest::TraceFixture;

TEST_F(AudioTrace, StartMakesTheDayFileAndTheEngineWritesItsLines)
{
    EXPECT_FALSE(TraceLevelEnabled(1));
    AudioTraceStart(FSPath2WCS(temp.Path()));
    EXPECT_TRUE(fs::is_directory(temp / "日志文件"));
    EXPECT_EQ(TraceGetLevel(), 6);

    // InitAudioIO keeps the trace it finds started; the system echo
    // canceller's open fails into a line.
    audiotest::CVirtualAudioBackend backend;
    InitAudioIO(true);
    UnInitAudioIO();
    AUDIO_TRACE(7, "not written\n");
    const std::vector<std::string> lines = Lines(DayFile(temp.Path()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("AudioIO.cpp( "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 12), " RORIZ error") << lines[0];
}

TEST_F(AudioTrace, FolderThatCannotBeMadeLeavesTheTraceOff)
{
    struct Row {
        const char* what;
        std::string programFolder;
    };
    // A program folder that is a file; one whose parent does not exist.
    std::ofstream(temp / "file") << "x";
    for (const Row& row : {Row{"file", temp / "file"}, Row{"missing", temp / "no/such"}}) {
        SCOPED_TRACE(row.what);
        ::testing::internal::CaptureStderr();
        AudioTraceStart(FSPath2WCS(row.programFolder));
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_NE(error.find("日志文件"), std::string::npos) << error;
        EXPECT_FALSE(TraceLevelEnabled(1));
        AUDIO_TRACE(1, "lost\n");
        EXPECT_FALSE(fs::exists(DayFile(row.programFolder)));
    }
}

}  // namespace
