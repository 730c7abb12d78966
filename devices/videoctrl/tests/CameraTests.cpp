/*
 * Checks the camera side of the video library: the choice of a capture format, the thinning of
 * frames to a wanted rate, the device list and its names, and the numbered test pattern. The
 * throttle test moves its clock by hand, so its timing does not depend on the machine. The last
 * test streams from a real camera and skips itself where none is listed; there the order is
 * negotiate, open, start, stop.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/Clock.h"
#include "base/TestClock.h"
#include "base/TextConv.h"
#include "interfaces/IVideoCap.h"
#include "videoctrl/CameraSource.h"
#include "videoctrl/FrameThrottle.h"
#include "videoctrl/SyntheticCamera.h"
#include "videoctrl/V4L2Camera.h"

using videoctrl::CameraFormat;

TEST(CameraNegotiation, Table)
{
    struct Row {
        const char* what;
        std::vector<CameraFormat> offered;
        // When false, the test passes a null pointer instead of current.
        bool haveCurrent;
        CameraFormat current;
        int width, height;
        bool ok;
        CameraFormat chosen;
    };
    // In the first row I420 is offered too, but at 640 x 480, so the exact size outweighs the
    // preferred colour space. The third row shows that the fallback to the current format does not
    // ask for the wanted size.
    const Row rows[] = {
        {"YUY2 and RGB24 at 320 x 240, no I420: YUY2",
         {{COLOR_SPACE_RGB24, 320, 240}, {COLOR_SPACE_YUY2, 320, 240}, {COLOR_SPACE_I420, 640, 480}}, true,
         {COLOR_SPACE_RGB24, 320, 240}, 320, 240, true, {COLOR_SPACE_YUY2, 320, 240}},
        {"I420 first when offered", {{COLOR_SPACE_MJPG, 352, 288}, {COLOR_SPACE_I420, 352, 288}}, false, {}, 352, 288,
         true, {COLOR_SPACE_I420, 352, 288}},
        {"only MJPG 640 x 480 for 352 x 288: the current format stays", {{COLOR_SPACE_MJPG, 640, 480}}, true,
         {COLOR_SPACE_MJPG, 640, 480}, 352, 288, true, {COLOR_SPACE_MJPG, 640, 480}},
        {"the exact size only", {{COLOR_SPACE_I420, 352, 240}, {COLOR_SPACE_RGB24, 352, 288}}, true,
         {COLOR_SPACE_I420, 352, 240}, 352, 288, true, {COLOR_SPACE_RGB24, 352, 288}},
        {"none of the four and a current format of none of them", {{COLOR_SPACE_RGB32, 352, 288}}, true,
         {COLOR_SPACE_YV12, 352, 288}, 352, 288, false, {}},
        {"no current format to fall back on", {{COLOR_SPACE_RGB32, 352, 288}}, false, {}, 352, 288, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Filled with a format that no row expects, so a call that reports success without writing
        // its result is noticed.
        CameraFormat chosen{COLOR_SPACE_RGB32, 1, 1};
        EXPECT_EQ(videoctrl::NegotiateFormat(row.offered, row.haveCurrent ? &row.current : nullptr, row.width,
                                             row.height, chosen),
                  row.ok);
        if (row.ok) {
            EXPECT_EQ(chosen, row.chosen);
        }
    }
}

namespace {

// Samples of a source at fps, from the schedule origin + ceil(k * 1000 / fps)
// ms on the test clock; returns which were accepted.
std::vector<bool> Throttle(CTestClock& clock, videoctrl::CFrameThrottle& t, int fps, int samples,
                           std::int64_t& k, std::uint32_t origin)
{
    std::vector<bool> accepted;
    // k belongs to the caller and runs on between calls, so a schedule can be continued, or partly
    // skipped by raising k.
    for (int i = 0; i < samples; ++i, ++k) {
        // Rounded up to whole milliseconds: at 30 fps the samples fall at 0, 34, 67 and 100 ms.
        const std::uint32_t due = origin + static_cast<std::uint32_t>((k * 1000 + fps - 1) / fps);
        clock.Advance(due - clock.Now());
        accepted.push_back(t.Accept(GetTimestamp()));
    }
    return accepted;
}

// Counts the accepted samples in the half-open range from..to, cut off at the end of v.
int Count(const std::vector<bool>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    int n = 0;
    for (std::size_t i = from; i < v.size() && i < to; ++i)
        n += v[i];
    return n;
}

}  // namespace

TEST(FrameThrottle, OnTheTestClock)
{
    // The clock wraps during the run: the schedule does not notice.
    CTestClock clock(0xFFFFFFFFu - 1500);
    {
        videoctrl::CFrameThrottle t(15);
        std::int64_t k = 0;
        // Sample 45 is due 1500 ms in, at 0xFFFFFFFF exactly; sample 46, at 1534 ms, is the first
        // one past the wrap.
        const auto a = Throttle(clock, t, 30, 90, k, clock.Now());
        // Every second sample of a 30 fps source at rate 15.
        for (int i = 0; i < 90; ++i)
            EXPECT_EQ(a[i], i % 2 == 0) << i;
    }
    {
        videoctrl::CFrameThrottle t(15);
        std::int64_t k = 0;
        const auto a = Throttle(clock, t, 10, 30, k, clock.Now());
        // The samples are 100 ms apart, longer than the 66.7 ms between frames at rate 15, so
        // there is nothing to thin out.
        EXPECT_EQ(Count(a), 30);  // a 10 fps source: every sample
    }
    {
        videoctrl::CFrameThrottle t(15);
        std::int64_t k = 0;
        const std::uint32_t origin = clock.Now();
        Throttle(clock, t, 30, 30, k, origin);
        // The camera stalls for one second and then delivers on its schedule.
        k += 30;
        const auto a = Throttle(clock, t, 30, 60, k, origin);
        int burst = 0;
        while (burst < 60 && a[burst])
            ++burst;
        // The stall leaves the throttle about 1000 ms behind. Each accepted sample moves a 15 fps
        // schedule on by 66.7 ms while the source moves 33.3 ms, so catching up takes about 30
        // samples.
        EXPECT_GE(burst, 28);
        EXPECT_LE(burst, 32);
        // Then every second one again.
        EXPECT_EQ(Count(a, 40, 60), 10);
    }
}

TEST(DeviceList, CountNamesAndRefusals)
{
    const int v4l2 = static_cast<int>(videoctrl::V4L2CaptureDevices().size());
    const int count = VideoCaptureDeviceCount();
    // No card channels, then the V4L2 devices, then the one synthetic camera, which is found at
    // the last index below.
    EXPECT_EQ(count, 0 + v4l2 + 1);
    std::string name = "unchanged";
    ASSERT_TRUE(VideoCaptureDeviceName(count - 1, name));
    EXPECT_EQ(name, "Test Pattern Camera");
    for (int index : {count, count + 5, -1}) {
        // The marker text shows that a refused index leaves the caller's string as it was.
        name = "unchanged";
        EXPECT_FALSE(VideoCaptureDeviceName(index, name)) << index;
        EXPECT_EQ(name, "unchanged");
    }
    for (int i = 0; i < v4l2; ++i) {
        ASSERT_TRUE(VideoCaptureDeviceName(i, name));
        EXPECT_LE(name.size(), 255u);
    }
}

TEST(DeviceList, NamesInTheAnsiCodePage)
{
    // The expected bytes below are GBK, code page 936, and would mean nothing under another one.
    ASSERT_EQ(GetAnsiCodePage(), 936u);
    // "摄像头" in UTF-8 and GBK.
    const std::string utf8 = "\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4";
    const std::string gbk = "\xC9\xE3\xCF\xF1\xCD\xB7";
    EXPECT_EQ(videoctrl::DeviceNameToAnsi("USB " + utf8), "USB " + gbk);
    // Bytes that do not convert keep their neighbours.
    const std::string broken = videoctrl::DeviceNameToAnsi("A\xFF" + utf8 + "\xC3Z");
    // 0xFF cannot occur in UTF-8, and 0xC3 lacks its second byte before Z. What takes their place
    // is left open; the checks ask that the text around them survives.
    EXPECT_EQ(broken.substr(0, 1), "A");
    EXPECT_NE(broken.find(gbk), std::string::npos);
    EXPECT_EQ(broken.back(), 'Z');
    // A long name is cut at 255 bytes, never inside a character: 127 GBK
    // characters after one ASCII byte fill 255 exactly; after two, 254.
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "\xE6\x91\x84";
    EXPECT_EQ(videoctrl::DeviceNameToAnsi("x" + many).size(), 255u);
    const std::string cut = videoctrl::DeviceNameToAnsi("xy" + many);
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(cut.substr(cut.size() - 2), "\xC9\xE3");
}

TEST(SyntheticCamera, PatternNumbersReadBack)
{
    for (auto [w, h] : {std::pair{160, 120}, {352, 288}, {640, 480}}) {
        // I420 takes a full plane of brightness and two quarter planes of colour: 160 x 120 needs
        // 28800 bytes.
        std::vector<std::uint8_t> p(w * h * 3 / 2);
        // 0 and 65535 are the ends of the 16-bit range. The buffer is reused, so each pattern must
        // also overwrite the marks of the one before it.
        for (std::uint32_t n : {0u, 1u, 0x5A5Au, 65535u, 1234u}) {
            videoctrl::DrawTestPattern(n, w, h, p.data());
            EXPECT_EQ(videoctrl::ReadTestPatternNumber(p.data(), w, h), static_cast<int>(n)) << w;
        }
    }
    // A plain grey picture carries no number, and -1 cannot be mistaken for one.
    std::vector<std::uint8_t> grey(352 * 288 * 3 / 2, 128);
    EXPECT_EQ(videoctrl::ReadTestPatternNumber(grey.data(), 352, 288), -1);
}

TEST(RealCamera, ListedNegotiatedAndStreaming)
{
    const auto devices = videoctrl::V4L2CaptureDevices();
    if (devices.empty())
        GTEST_SKIP() << "no V4L2 capture device on this machine";
    auto camera = videoctrl::OpenCamera(0);
    ASSERT_TRUE(camera);
    CameraFormat current, chosen;
    const bool have = camera->CurrentFormat(current);
    ASSERT_TRUE(videoctrl::NegotiateFormat(camera->Formats(), have ? &current : nullptr, 320, 240, chosen));
    ASSERT_TRUE(camera->Open(chosen, 15));
    // Atomic because the callback counts while the test thread sleeps and polls.
    std::atomic<int> samples{0};
    ASSERT_TRUE(camera->Start([&](const std::uint8_t*, std::uint32_t length) {
        if (length > 0)
            ++samples;
    }));
    // Waits up to 300 * 10 ms = 3 s and leaves early at the fifth sample.
    for (int i = 0; i < 300 && samples < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The callback refers to samples, so the stream is stopped before that variable goes out of
    // scope.
    camera->Stop();
    EXPECT_GE(samples.load(), 5);
}
