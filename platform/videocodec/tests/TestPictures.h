#pragma once
// The moving test pictures of the video tests, made once per test program
// by the ffmpeg command line.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "codectest/CodecPeer.h"
#include "nettest/ChildProcess.h"

namespace videotest {

constexpr int kFrames = 60;

class PictureFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<nettest::CTempDir>();
        s_pictures.clear();
    }
    static void TearDownTestSuite()
    {
        s_pictures.clear();
        s_dir.reset();
    }

    void SetUp() override
    {
        if (!codectest::HaveFFmpeg())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    }

    // kFrames pictures of testsrc2 at that size.
    static const std::vector<codectest::Bytes>& Pictures(int width, int height)
    {
        auto& pictures = s_pictures[{width, height}];
        if (pictures.empty())
            pictures = codectest::TestPictures(s_dir->Path(), width, height, kFrames);
        return pictures;
    }

    static std::string File(const std::string& name) { return s_dir->File(name); }

private:
    static inline std::unique_ptr<nettest::CTempDir> s_dir;
    static inline std::map<std::pair<int, int>, std::vector<codectest::Bytes>> s_pictures;
};

}  // namespace videotest
