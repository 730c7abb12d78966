// The audio library's debug trace: started by InitAudioIO, not at load; its
// folder made without a message box, and when that fails the trace stays
// off with one line on standard error.
#include "AudioTrace.h"

#include "TempFolder.h"
#include "audiotest/VirtualAudioBackend.h"
#include "base/TextConv.h"
#include "interfaces/AudioCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string DayFile(const std::string& programFolder)
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char name[16];
    std::strftime(name, sizeof(name), "%Y%m%d", &tm);
    return programFolder + "/日志文件/" + name + ".log";
}

class AudioTrace : public ::testing::Test {
protected:
    // Every case starts from the trace as loading leaves it: off.
    void SetUp() override
    {
        TraceSetLevel(0);
        TraceSetFlags(0);
        TraceSetLogPath("");
    }
    void TearDown() override { SetUp(); }

    CTempFolder temp;
};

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
