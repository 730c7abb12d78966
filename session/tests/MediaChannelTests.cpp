// The media file played to the peer, over fake media: the control bar's
// decisions, the file's packets into the camera pane's channels, and files
// that do not open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChannelEnds.h"
#include "FakeMediaFactory.h"
#include "MediaChannelCapture.h"
#include "NullDlgMsgNotify.h"
#include "base/HeadlessLoop.h"

using namespace calltest;

namespace {

// The camera pane without a camera: the file borrows its audio and video channels and reports its
// running state here. Release is called in this destructor because the overrides below still
// answer at that point; once the base destructor runs, virtual calls no longer reach them.
class CCamera : public CAVChannelCapture {
public:
    explicit CCamera(IAVMediaFactory& f) : CAVChannelCapture(f) {}
    ~CCamera() override { Release(); }
    void OnVideoCapState(bool running) override { states.push_back(running); }
    std::vector<bool> states;

protected:
    int GetFirstMCU(tagMCU_ITEM&) override { return -1; }
    int GetNextMCU(int, tagMCU_ITEM&) override { return -1; }
    tagAVProxy GetProxy() override { return {}; }
    int GetAudioTransMode() override { return 0; }
    int GetVideoTransMode() override { return 0; }
};

// The control bar: each call one line.
class CBar : public IPlayCtlView {
public:
    // Each call becomes one line of text, so a test compares the order and the arguments of all
    // calls in one vector.
    void SetPos(int pos) override { log.push_back("pos " + std::to_string(pos)); }
    void SetPlayState(int s) override { log.push_back("state " + std::to_string(s)); }
    void ShowPlaying() override { log.push_back("playing"); }
    void ShowStopped() override { log.push_back("stopped"); }
    std::vector<std::string> log;
};

// The order of the members matters: context keeps to host, loop and media, and file is built from
// context and camera. They are destroyed in reverse, so the file goes before the camera pane whose
// channels it feeds.
struct CFixture {
    CFakeMediaFactory media;
    NullDlgMsgNotify host;
    CHeadlessLoop loop;
    tagCallPaneContext context{host, loop, media};
    CCamera camera{media};
    CMediaChannelCapture file{context, camera};
    CBar bar;
    // Only the address is used, cast to a window pointer that is not null; nothing may look
    // through that pointer.
    int window = 0;

    CFixture()
    {
        // Set before any file is opened, so that the bar also gets the \"playing\" of the first
        // opening.
        file.SetPlayCtlView(&bar);
        camera.Open(reinterpret_cast<wxWindow*>(&window));
    }
    bool OpenClip(const std::wstring& path = L"/tmp/a clip.mpg")
    {
        // Open attaches the window and the path, OpenFile then builds the player; if the first
        // fails, the second is not tried.
        return file.Open(reinterpret_cast<wxWindow*>(&window), path) && file.OpenFile(path);
    }
    // The player built last. Valid only after a file was opened, since back() on an empty vector
    // is undefined.
    CFakeMediaFile& Clip() { return *media.files.back(); }
};

}  // namespace

TEST(MediaFileToPeer, PlayControlTable)
{
    struct tagRow {
        const char* name;
        // Runs on a clip that is already open and playing.
        std::function<void(CFixture&)> act;
        // The file's operations and the bar's calls that follow from act.
        std::vector<std::string> fileOps;
        std::vector<std::string> barCalls;
    };
    const std::vector<tagRow> rows = {
        {"a seek to 0 seeks to 1", [](CFixture& f) { f.file.OnSeek(true, 0); }, {"seek 1"}, {}},
        {"a seek elsewhere goes there", [](CFixture& f) { f.file.OnSeek(true, 37); }, {"seek 37"}, {}},
        {"a held thumb ignores the position updates",
         [](CFixture& f) {
             // The file stands at 12 while the thumb is held at 50. If a timer tick got through,
             // the bar would log \"pos 12\"; the row expects no call at all.
             f.Clip().position = 12;
             f.file.OnSeek(false, 50);
             f.file.OnPositionTimer();
             f.file.OnPositionTimer();
         },
         {},
         {}},
        {"the updates follow the file once the thumb is let go",
         [](CFixture& f) {
             f.file.OnSeek(false, 50);
             // The true flag marks the thumb as let go: only now does the file seek, and the next
             // tick reports 50 again.
             f.file.OnSeek(true, 50);
             f.file.OnPositionTimer();
         },
         {"seek 50"},
         {"pos 50"}},
        {"reopening the open file seeks to its start",
         [](CFixture& f) { f.file.OpenFile(L"/tmp/a clip.mpg"); },
         {"seek 0"},
         {"playing"}},
        {"play/pause while playing pauses", [](CFixture& f) { f.file.OnPlayPause(true); }, {"pause"}, {"state 1"}},
        {"play/pause while paused plays",
         [](CFixture& f) {
             // True asks for a pause and false for playing; the bar is then told 1 for paused and
             // 0 for playing.
             f.file.OnPlayPause(true);
             f.file.OnPlayPause(false);
         },
         {"pause", "play"},
         {"state 1", "state 0"}},
        {"stop, then play/pause plays",
         [](CFixture& f) {
             f.file.OnStop();
             f.file.OnPlayPause(false);
         },
         {"stop", "play"},
         {"stopped", "state 0"}},
    };
    for (const tagRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, so that no held thumb or paused file is carried into the
        // next.
        CFixture f;
        ASSERT_TRUE(f.OpenClip());
        EXPECT_EQ(f.bar.log, std::vector<std::string>{"playing"});
        // Drops the \"playing\" of the opening, so that the row lists only what act caused.
        f.bar.log.clear();
        row.act(f);
        EXPECT_EQ(f.Clip().ops, row.fileOps);
        EXPECT_EQ(f.bar.log, row.barCalls);
    }
    // Reopening did not build a second player; another file replaces it.
    CFixture f;
    ASSERT_TRUE(f.OpenClip());
    ASSERT_TRUE(f.file.OpenFile(L"/tmp/a clip.mpg"));
    // Still one player after opening the same path twice; the other path below makes the second,
    // and the first must have been released by then.
    EXPECT_EQ(f.media.files.size(), 1u);
    ASSERT_TRUE(f.file.OpenFile(L"/tmp/other.avi"));
    EXPECT_EQ(f.media.files.size(), 2u);
    EXPECT_TRUE(f.media.files[0]->released);
    EXPECT_EQ(f.media.log.back(), "media file codec 1 fps 5");
}

TEST(MediaFileToPeer, FilePacketsEnterTheCameraChannels)
{
    CFixture f;
    ASSERT_TRUE(f.OpenClip());
    // Whether the file's sound and picture are wanted is read from the camera channels' receivers,
    // so both answers turn once an end is attached to each.
    EXPECT_FALSE(f.file.IsMediaFileAudioEnable());  // nobody listens yet
    EXPECT_FALSE(f.file.IsMediaFileVideoEnable());
    auto* ear = new CAudioEnd(f.camera.GetAudioChannel());
    ear->Attach();
    auto* eye = new CVideoEnd(f.camera.GetVideoChannel());
    eye->Attach();
    EXPECT_TRUE(f.file.IsMediaFileAudioEnable());
    EXPECT_TRUE(f.file.IsMediaFileVideoEnable());

    const char packet[6] = {1, 2, 3, 4, 5, static_cast<char>(0xF0)};
    const char frame[8] = {1, 0, 1, 9, 9, 9, 9, 9};
    f.file.OnMediaFileAudioData(packet, sizeof packet);
    // The same frame twice has to count twice: frames are passed on without comparing them.
    f.file.OnMediaFileVideoData(frame, sizeof frame);
    f.file.OnMediaFileVideoData(frame, sizeof frame);
    EXPECT_EQ(ear->packets, 1);
    EXPECT_EQ(eye->frames, 2);
    // A receiver's key-frame request reaches the file through the camera
    // pane's channel, which has no camera.
    eye->OnRequestKeyFrame();
    f.file.OnMediaFileVideoData(frame, sizeof frame);
    f.camera.OnVideoSenderRequestKeyFrame();
    EXPECT_EQ(std::count(f.Clip().ops.begin(), f.Clip().ops.end(), "key"), 2);
    // The file's state is the camera pane's picture state.
    f.file.OnMediaFileState(true);
    EXPECT_EQ(f.camera.states, std::vector<bool>{true});
    // No sender of the media pane itself ever starts.
    EXPECT_FALSE(f.file.HasAudioSender());
    EXPECT_FALSE(f.file.HasVideoSender());
    EXPECT_EQ(f.file.StatusText().substr(0, 2), L"A:");

    // The ends let go of the camera's channels before they are deleted, while those channels still
    // exist.
    ear->ReleaseConnections();
    delete ear;
    eye->ReleaseConnections();
    delete eye;
    f.file.Release();
    // The factory keeps its fake file after the release, which is why it can still be asked here
    // and its operations counted once more.
    EXPECT_TRUE(f.Clip().released);
    f.camera.OnVideoSenderRequestKeyFrame();  // the file is gone: nothing
    // Still 2: after Release the camera pane no longer passes requests to the file.
    EXPECT_EQ(std::count(f.Clip().ops.begin(), f.Clip().ops.end(), "key"), 2);
}

TEST(MediaFileToPeer, BadInput)
{
    {
        SCOPED_TRACE("a file that cannot be opened shows stopped, and every query answers 0");
        CFixture f;
        // Open succeeds or fails apart from OpenFile; the helper reports false if either does.
        EXPECT_FALSE(f.OpenClip(L"/tmp/broken.avi"));
        EXPECT_EQ(f.bar.log, std::vector<std::string>{"stopped"});
        EXPECT_EQ(f.file.GetDuration(), 0);
        EXPECT_EQ(f.file.GetCurrentPosition(), 0);
        EXPECT_FALSE(f.file.IsRunning());
        EXPECT_FALSE(f.file.HasVideo());
        // With no player behind them, play and seek must neither fail nor reach the bar, so its
        // log still holds the one line.
        f.file.OnPlayPause(true);
        f.file.OnSeek(true, 3);
        EXPECT_EQ(f.bar.log, std::vector<std::string>{"stopped"});
    }
    {
        SCOPED_TRACE("no window: nothing opens");
        CFixture f;
        EXPECT_FALSE(f.file.Open(nullptr, L"/tmp/a clip.mpg"));
    }
    {
        SCOPED_TRACE("empty packets are not passed on");
        CFixture f;
        ASSERT_TRUE(f.OpenClip());
        auto* ear = new CAudioEnd(f.camera.GetAudioChannel());
        ear->Attach();
        // A null pointer with a length and a pointer with no length: either one alone is enough to
        // drop the packet.
        f.file.OnMediaFileAudioData(nullptr, 4);
        f.file.OnMediaFileAudioData("x", 0);
        EXPECT_EQ(ear->packets, 0);
        ear->ReleaseConnections();
        delete ear;
    }
}
