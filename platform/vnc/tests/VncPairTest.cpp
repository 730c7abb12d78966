// The real libvncserver and libvncclient, each on its socketpair, talking
// through the layer's frames over a channel of threads; the screen is a
// picture and the input a recorder.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "VncServer.h"
#include "VncTestSupport.h"
#include "VncViewerCore.h"
#include "WinVNCImpl.h"

namespace kvvnc {
namespace {

using test::CChannel;
using test::CInputRecorder;
using test::CPatternSource;
using test::WaitFor;

// The region cases below count on this size: an area reaching to 400 by 260 is cut off at 320 by
// 200.
constexpr int kW = 320;
constexpr int kH = 200;

// Lets a channel's thread call into one end only while that end may be used. Run holds the mutex
// for the whole call, so Close returns only when no call is under way, and none starts after it.
// The mutex is not recursive: a callback must not enter its own gate.
struct Gate {
    std::mutex mutex;
    bool open = true;
    template <class F>
    void Run(F&& f)
    {
        std::lock_guard lock(mutex);
        if (open)
            f();
    }
    void Close()
    {
        std::lock_guard lock(mutex);
        open = false;
    }
};

// The fixture is also the server's notify object: what the server sends goes through toViewer to
// the viewer, and the viewer's answers go through toServer to the server. Sending only queues a
// frame, so an end that answers from within OnData never waits for the other end's gate.
class VncPair : public ::testing::Test, public IWinVNCDllNotify {
protected:
    void SetUp() override
    {
        screen->w = kW;
        screen->h = kH;
        screen->px = test::Blocks(kW, kH, 0);
        // The channels come before the server, which sends through toViewer. The callback of
        // toServer reads the server pointer only when a frame arrives, and the first one follows
        // StartViewer.
        toServer =
            std::make_unique<CChannel>([this](const void* d, int n) { serverGate.Run([&] { server->OnData(d, n); }); });
        // A frame can still be queued when a test has destroyed its viewer; it is dropped here.
        toViewer = std::make_unique<CChannel>([this](const void* d, int n) {
            viewerGate.Run([&] {
                if (viewer)
                    viewer->OnData(d, n);
            });
        });
        server =
            CreateWinVNCWith(this, std::make_unique<CPatternSource>(screen), std::make_unique<CInputRecorder>(input));
        ASSERT_NE(server, nullptr);
    }

    // The gates close first, so the channels' threads no longer enter either end while it is
    // destroyed. The channels go last because both ends send through them for as long as they
    // live.
    void TearDown() override
    {
        viewerGate.Close();
        serverGate.Close();
        viewer.reset();
        if (server)
            server->Release();
        toServer.reset();
        toViewer.reset();
    }

    void OnServerData(const void* d, int n) override { toViewer->Send(d, n); }

    // The length goes in as the buffer's capacity and comes back as the bytes used. Inside the
    // fixture this method hides the type of the same name, which therefore needs its namespace.
    std::vector<std::uint8_t> InitData()
    {
        std::vector<std::uint8_t> buf(8192);
        int len = static_cast<int>(buf.size());
        server->GetInitData(buf.data(), &len);
        buf.resize(static_cast<std::size_t>(len));
        return buf;
    }

    // Starts a session by handing the init data straight to the viewer, not through the channel,
    // so toViewer counts only what the server sent. The default quality is what the viewer asks
    // for, not what the server must grant.
    void StartViewer(std::vector<std::uint8_t> init, int quality = 9)
    {
        CVncViewerCore::Events ev;
        ev.send = [this](const void* d, int n) { toServer->Send(d, n); };
        ev.ended = [this](const std::string& why) {
            std::lock_guard lock(endMutex);
            endedWhy = why;
        };
        auto v = std::make_unique<CVncViewerCore>(std::move(ev));
        v->SetEncodings("tight zrle hextile raw", quality);
        {
            // The channel's thread reads this pointer inside the gate, so it is replaced under the
            // same mutex.
            std::lock_guard lock(viewerGate.mutex);
            viewer = std::move(v);
        }
        viewer->OnData(init.data(), static_cast<int>(init.size()));
    }

    // Polls until size and every pixel match exactly, which needs a picture that survives the
    // encoding without loss. Comparing the size too keeps a picture from before a resize from
    // passing.
    bool ViewerShows(const std::vector<std::uint32_t>& px, int w, int h, int timeoutMs = 5000)
    {
        return WaitFor(
            [&] {
                std::vector<std::uint32_t> got;
                int gw = 0, gh = 0;
                return viewer->Snapshot(got, gw, gh) && gw == w && gh == h && got == px;
            },
            timeoutMs);
    }

    std::string Ended()
    {
        std::lock_guard lock(endMutex);
        return endedWhy;
    }

    std::shared_ptr<CPatternSource::Shared> screen = std::make_shared<CPatternSource::Shared>();
    std::shared_ptr<CInputRecorder::Shared> input = std::make_shared<CInputRecorder::Shared>();
    Gate serverGate, viewerGate;
    std::unique_ptr<CChannel> toServer, toViewer;
    IWinVNCDll* server = nullptr;
    std::unique_ptr<CVncViewerCore> viewer;
    std::mutex endMutex;
    std::string endedWhy;
};

TEST_F(VncPair, ViewerFramebufferEqualsTheSharedScreenAndFollowsIt)
{
    server->Accept();
    StartViewer(InitData());
    ASSERT_TRUE(ViewerShows(screen->px, kW, kH));
    {
        // Pixels and flag change under one lock, so a grab sees both or neither. Seed 3 shifts
        // each block three colours on, so no pixel keeps its old value.
        std::lock_guard lock(screen->mutex);
        screen->px = test::Blocks(kW, kH, 3);
        screen->dirty = true;
    }
    EXPECT_TRUE(ViewerShows(test::Blocks(kW, kH, 3), kW, kH));
    EXPECT_EQ(Ended(), "");
}

TEST_F(VncPair, ChangingTheSharedAreaResizesTheViewer)
{
    {
        std::lock_guard lock(screen->mutex);
        screen->window = Area{50, 40, 64, 32};
    }
    server->Accept();
    StartViewer(InitData());
    ASSERT_TRUE(ViewerShows(screen->px, kW, kH));
    struct Case {
        const char* note;
        std::function<void()> set;
        Area seen;
    } cases[] = {
        {"region",
         [&] {
             server->SetFullScreen(false);
             server->SetRegionShare(true);
             // The arguments are left, top, right and bottom: 110 - 10 and 70 - 20 give an area of
             // 100 by 50.
             server->SetRegion(10, 20, 110, 70);
         },
         Area{10, 20, 100, 50}},
        {"one window",
         [&] {
             server->SetRegionShare(false);
             server->SetShareWindow(42);
             server->SetWindowShare(true);
         },
         Area{50, 40, 64, 32}},
        {"region past the screen's edge is clipped",
         [&] {
             server->SetWindowShare(false);
             server->SetRegionShare(true);
             // The right edge 400 is cut to 320 and the bottom 260 to 200, which leaves 320 - 300
             // = 20 by 200 - 150 = 50.
             server->SetRegion(300, 150, 400, 260);
         },
         Area{300, 150, 20, 50}},
        {"whole screen again",
         [&] {
             server->SetRegionShare(false);
             server->SetFullScreen(true);
             server->SetRegion(0, 0, kW, kH);
         },
         Area{0, 0, kW, kH}},
    };
    // One viewer goes through all the cases, so each is a change from the area before it and their
    // order matters.
    for (const auto& c : cases) {
        c.set();
        EXPECT_TRUE(ViewerShows(test::Crop(screen->px, kW, c.seen), c.seen.w, c.seen.h)) << c.note;
    }
}

TEST_F(VncPair, ViewerInputReachesTheSharerOnlyWithRemoteControl)
{
    for (bool control : {false, true}) {
        SCOPED_TRACE(control ? "remote control" : "view only");
        input->events.clear();
        server->SetFullScreen(false);
        server->SetRegionShare(true);
        server->SetRegion(100, 50, 300, 150);
        server->SetRemoteControl(control);
        server->Accept();
        StartViewer(InitData());
        ASSERT_TRUE(ViewerShows(test::Crop(screen->px, kW, Area{100, 50, 200, 100}), 200, 100));
        // The viewer itself is not view-only: the sharer has to stop it.
        viewer->Pointer(10, 20, 1);
        viewer->Pointer(11, 21, 0);
        viewer->Key('a', true);
        viewer->Key('a', false);
        // A marker the server always answers: a change of the picture.
        {
            std::lock_guard lock(screen->mutex);
            // Seeds 1 and 2 follow the initial 0, so the picture differs from the one before in
            // both rounds and the wait below cannot be met by an old frame.
            screen->px = test::Blocks(kW, kH, control ? 2 : 1);
            screen->dirty = true;
        }
        ASSERT_TRUE(ViewerShows(test::Crop(screen->px, kW, Area{100, 50, 200, 100}), 200, 100));
        if (!control) {
            // That nothing arrives can only be shown by waiting a while for late input.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(input->Count(), 0u);
        } else {
            ASSERT_TRUE(WaitFor([&] { return input->Count() >= 4; }));
            std::lock_guard lock(input->mutex);
            const auto& e = input->events;
            // Viewer coordinates are the area's: the server adds its origin.
            EXPECT_FALSE(e[0].key);
            // The region starts at 100, 50, so the viewer's 10, 20 becomes 110, 70 on the sharer's
            // screen.
            EXPECT_EQ(e[0].x, 110);
            EXPECT_EQ(e[0].y, 70);
            EXPECT_EQ(e[0].mask, 1);
            EXPECT_EQ(e[1].mask, 0);
            EXPECT_TRUE(e[2].key);
            EXPECT_EQ(e[2].keysym, static_cast<std::uint32_t>('a'));
            EXPECT_TRUE(e[2].down);
            EXPECT_FALSE(e[3].down);
        }
        // Destroyed inside the gate, so that the channel's thread is not in the viewer's OnData
        // meanwhile.
        viewerGate.Run([&] { viewer.reset(); });
    }
}

TEST_F(VncPair, NothingIsServedBeforeAcceptThenTheRepeatedOpenIsAnswered)
{
    StartViewer(InitData());
    // Longer than the one second after which the viewer repeats its open, so at least two frames
    // have been sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(toViewer->Bytes(), 0u);
    // The viewer asked again after a second.
    EXPECT_GE(toServer->Bytes(), 2 * kFrameHeader);
    EXPECT_EQ(viewer->Updates(), 0u);
    // No new viewer is started: the picture has to come from an open that the waiting viewer
    // sends.
    server->Accept();
    EXPECT_TRUE(ViewerShows(screen->px, kW, kH, 4000));
}

TEST_F(VncPair, AWrongPasswordGetsNoPictureAndNoInput)
{
    // Control is on, so that missing input is due to the password and not to a view-only session.
    server->SetRemoteControl(true);
    server->Accept();
    auto init = InitData();
    kvvnc::InitData parsed;
    ASSERT_TRUE(ParseInitData(init.data(), init.size(), parsed));
    // Changes one character to a different one whatever it was: 'a' becomes 'b', anything else
    // becomes 'a'.
    parsed.password[0] = parsed.password[0] == 'a' ? 'b' : 'a';
    StartViewer(MakeInitData(parsed));
    ASSERT_TRUE(WaitFor([&] { return !Ended().empty(); }));
    viewer->Pointer(5, 5, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(viewer->Updates(), 0u);
    EXPECT_EQ(input->Count(), 0u);
}

TEST_F(VncPair, ResumeAfterACutLinkOpensANewConnection)
{
    server->Accept();
    StartViewer(InitData());
    ASSERT_TRUE(ViewerShows(screen->px, kW, kH));
    // The link breaks: what is queued on it is lost, halfway through frames.
    toViewer->SetCut(true);
    toServer->SetCut(true);
    {
        // The picture changes while the link is down, so only data sent after the resume can show
        // it.
        std::lock_guard lock(screen->mutex);
        screen->px = test::Blocks(kW, kH, 4);
        screen->dirty = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    toViewer->SetCut(false);
    toServer->SetCut(false);
    // Counted before Resume, so the check below proves that new updates came in.
    const auto before = viewer->Updates();
    viewer->Resume();
    EXPECT_TRUE(ViewerShows(screen->px, kW, kH));
    EXPECT_GT(viewer->Updates(), before);
    EXPECT_EQ(Ended(), "");
}

TEST_F(VncPair, ABrokenStreamEndsTheSessionWithoutACrash)
{
    // A fixed seed gives the same garbage in every run.
    std::mt19937 rng(7);
    std::vector<std::uint8_t> junk(3000);
    for (auto& b : junk)
        b = static_cast<std::uint8_t>(rng());
    // To the viewer: a framebuffer update of 65535 rectangles of garbage.
    junk[0] = 0;
    junk[2] = junk[3] = 0xff;
    for (bool toTheViewer : {true, false}) {
        SCOPED_TRACE(toTheViewer ? "garbage to the viewer" : "garbage to the server");
        {
            // Without this the second round would find the reason left by the first and pass at
            // once.
            std::lock_guard lock(endMutex);
            endedWhy.clear();
        }
        server->Accept();
        StartViewer(InitData());
        ASSERT_TRUE(ViewerShows(screen->px, kW, kH));
        // The frame is well formed and carries the live connection's number, so the garbage gets
        // past the framing and reaches the protocol stream.
        const auto frame = MakeFrame(FrameType::kData, viewer->Connection(), junk.data(), junk.size());
        if (toTheViewer)
            viewerGate.Run([&] { viewer->OnData(frame.data(), static_cast<int>(frame.size())); });
        else
            serverGate.Run([&] { server->OnData(frame.data(), static_cast<int>(frame.size())); });
        EXPECT_TRUE(WaitFor([&] { return !Ended().empty(); })) << "the session goes on over a broken stream";
        viewerGate.Run([&] { viewer.reset(); });
    }
    // The server takes the next viewer as before.
    StartViewer(InitData());
    EXPECT_TRUE(ViewerShows(screen->px, kW, kH));
}

TEST_F(VncPair, TheServersQualityHoldsWhateverTheViewerAsks)
{
    {
        std::lock_guard lock(screen->mutex);
        screen->px = test::Gradient(kW, kH);
        screen->dirty = true;
    }
    // Waits until a grab has taken the gradient, so that the change itself does not add to the
    // bytes counted below.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(screen->mutex);
        return !screen->dirty;
    }));
    server->Accept();
    std::size_t bytes[2] = {0, 0};
    int i = 0;
    // The viewer asks for 9 both times; only the server's level differs between the rounds.
    for (int level : {6, 1}) {
        server->SetQuality(level);
        const std::size_t start = toViewer->Bytes();
        StartViewer(InitData(), 9);
        ASSERT_TRUE(WaitFor([&] { return viewer->Updates() >= 1; }));
        // The first update may not be all of the picture's data; the rest gets time to be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        bytes[i++] = toViewer->Bytes() - start;
        viewerGate.Run([&] { viewer.reset(); });
    }
    // If the viewer's wish decided, both rounds would send about the same. With 10000 bytes at
    // level 1, level 6 has to send more than 15000.
    EXPECT_GT(bytes[0], bytes[1] * 3 / 2) << "quality 6: " << bytes[0] << " bytes, quality 1: " << bytes[1];
    EXPECT_EQ(server->GetQuality(), 1);
}

}  // namespace
}  // namespace kvvnc
