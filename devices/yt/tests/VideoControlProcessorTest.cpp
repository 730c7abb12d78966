// The command processor on the test clock, with a sender that records what
// the worker hands it: the motion state of each camera (a press ends the one
// under way, priorities), the repeat of the YAAN decoders, the blocks it
// drops without touching a port, and Stop. Then one processor from the
// library's factory against a pseudo-terminal pair, and the timing helpers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "TempFolder.h"
#include "VideoControlCommandProcessor.h"
#include "YTSettings.h"
#include "base/Clock.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "paths/UserFolders.h"
#include "serialtest/PtyPair.h"

namespace {

// One call of Send with its arguments and the clock's time when it was recorded.
struct Sent {
    int type, port, address, speed, code;
    std::uint32_t at;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// Send runs on the processor's worker while the test thread reads the record, so both sides go
// through the mutex. The readers return copies, which stay unchanged while the worker goes on.
class CRecordingSender : public IYTSender {
public:
    void Send(int type, int port, int address, int speed, int code) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The entry is stored before the wait below, so a test sees the count rise while the send
        // is still held. The wait gives up the mutex, without which Count and Hold would block.
        m_sent.push_back({type, port, address, speed, code, GetTimestamp()});
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return !m_hold; });
    }

    std::vector<int> Codes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> codes;
        for (const Sent& s : m_sent)
            codes.push_back(s.code);
        return codes;
    }
    std::vector<Sent> All() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent.size();
    }
    // While held, a send does not return.
    void Hold(bool hold)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = hold;
        m_cv.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Sent> m_sent;
    bool m_hold = false;
};

// The parameters that the tests vary most come first; the block itself has the order type, port,
// address, speed, command, priority.
VIDEO_CONTROL_COMMAND Block(int type, int code, int priority = 5, int port = 1, int address = 1, int speed = 50)
{
    return {type, port, address, speed, code, priority};
}

// Gives each test a started processor on the test clock. The clock is declared before the
// processor, so it is destroyed after it.
class Processor : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto sender = std::make_unique<CRecordingSender>();
        // The processor takes over the sender, so the plain pointer is taken before the move. It
        // is good only as long as that processor lives.
        recorder = sender.get();
        processor = std::make_unique<CVideoControlCommandProcessor>(std::move(sender));
        ASSERT_TRUE(processor->Start());
    }
    void TearDown() override
    {
        // A send still held by a test would keep the worker inside Send, so it is let go before
        // Stop.
        recorder->Hold(false);
        processor->Stop();
    }

    void Add(const VIDEO_CONTROL_COMMAND& c)
    {
        const auto bytes = VideoControlCommandBytes(c);
        processor->AddCommand(bytes.data(), static_cast<int>(bytes.size()));
    }
    // A new processor and a new record, so that no active motion or earlier send reaches the next
    // row. The clock is not reset.
    void Restart()
    {
        TearDown();
        SetUp();
    }

    CTestClock clock;
    CRecordingSender* recorder = nullptr;
    std::unique_ptr<CVideoControlCommandProcessor> processor;
};

struct MotionRow {
    const char* name;
    std::vector<VIDEO_CONTROL_COMMAND> blocks;
    std::vector<int> sent;
};

// An end code is its press code plus 100. A camera is a port and address pair: in the row with
// three cameras, 102 ends only the 101 on port 1, address 1, and the presses on the other two go
// on.
TEST_F(Processor, EachCameraRunsOneMotionAtATimeAndHigherPrioritiesWin)
{
    // In the row on taking over, 103 at priority 3 equals the active 101, so 201 and 103 go out.
    // Then 104 at 7 wins, giving 203 and 104, and the release 204 at 5 is below 7 and is dropped.
    const MotionRow rows[] = {
        {"pan left during tilt up ends the tilt first", {Block(12, 101), Block(12, 103)}, {101, 201, 103}},
        {"a YAAN board takes the new press as the end of the old", {Block(14, 101), Block(14, 103), Block(14, 203)},
         {101, 103, 203}},
        {"and so does a YAAN ball", {Block(15, 101), Block(15, 103), Block(15, 203)}, {101, 103, 203}},
        {"a release with nothing active is still sent", {Block(12, 201)}, {201}},
        {"a release ends whatever is active", {Block(12, 101), Block(12, 205), Block(12, 103)}, {101, 205, 103}},
        {"a lower priority press and its release are dropped",
         {Block(12, 101, 5), Block(12, 103, 3), Block(12, 203, 3), Block(12, 201, 5)},
         {101, 201}},
        {"an equal or higher priority takes over",
         {Block(12, 101, 3), Block(12, 103, 3), Block(12, 104, 7), Block(12, 204, 5)},
         {101, 201, 103, 203, 104}},
        {"cameras keep their own state",
         {Block(12, 101, 5, 1, 1), Block(12, 103, 5, 1, 2), Block(12, 104, 5, 2, 1), Block(12, 102, 5, 1, 1)},
         {101, 103, 104, 201, 102}},
        {"the same press again ends itself first", {Block(12, 101), Block(12, 101)}, {101, 201, 101}},
    };
    for (const MotionRow& row : rows) {
        SCOPED_TRACE(row.name);
        Restart();
        for (const auto& b : row.blocks)
            Add(b);
        // A marker on a camera of its own comes out last.
        Add(Block(12, 211, 5, 8, 64));
        std::vector<int> expected = row.sent;
        expected.push_back(211);
        // A send too many comes out ahead of the marker, so the comparison fails even if that send
        // is what brings the count up to the expected size.
        ASSERT_TRUE(WaitUntil([&] { return recorder->Count() >= expected.size(); }));
        EXPECT_EQ(recorder->Codes(), expected);
    }
}

// Each bad block differs from a valid one in a single field, mostly just past a limit: types end
// at 23, ports at 8, addresses at 64, and commands start at 101 and 201.
TEST_F(Processor, BlocksThatNameNoCameraOrCommandAreDroppedWithoutASend)
{
    const VIDEO_CONTROL_COMMAND valid = Block(12, 101);
    auto with = [&](auto change) {
        VIDEO_CONTROL_COMMAND c = valid;
        change(c);
        return c;
    };
    const VIDEO_CONTROL_COMMAND bad[] = {
        with([](auto& c) { c.type = 0; }),      with([](auto& c) { c.type = 24; }),
        with([](auto& c) { c.type = -1; }),     with([](auto& c) { c.port = 0; }),
        with([](auto& c) { c.port = 9; }),      with([](auto& c) { c.address = 0; }),
        with([](auto& c) { c.address = 65; }),  with([](auto& c) { c.priority = 0; }),
        with([](auto& c) { c.command = 100; }), with([](auto& c) { c.command = 200; }),
        with([](auto& c) { c.command = 112; }), with([](auto& c) { c.command = 0; }),
    };
    for (const auto& c : bad)
        Add(c);
    // Another length, also one longer than a block.
    const auto bytes = VideoControlCommandBytes(valid);
    processor->AddCommand(bytes.data(), 23);
    std::uint8_t longer[25] = {};
    std::copy(bytes.begin(), bytes.end(), longer);
    processor->AddCommand(longer, 25);
    // Null data with a fitting length and good data with a negative length must both be turned
    // away.
    processor->AddCommand(nullptr, 24);
    processor->AddCommand(bytes.data(), -4);
    // Speeds beyond the panel's range pass to the protocols as they are.
    Add(with([](auto& c) { c.speed = -30; }));
    Add(with([](auto& c) { c.speed = 1000; c.command = 201; }));
    // The two good blocks are queued last, so once both are out the bad ones have been dealt with.
    // A bad one that was sent would show in the size or in the codes.
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count() >= 2; }));
    const auto sent = recorder->All();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 101);
    EXPECT_EQ(sent[0].speed, -30);
    EXPECT_EQ(sent[1].code, 201);
    EXPECT_EQ(sent[1].speed, 1000);
    EXPECT_EQ(sent[0].type, 12);
    EXPECT_EQ(sent[0].port, 1);
    EXPECT_EQ(sent[0].address, 1);
}

TEST_F(Processor, AHeldPressOnYaanDecodersIsRepeatedEvery200MsUntilReleased)
{
    for (const int type : {14, 15}) {
        SCOPED_TRACE(type);
        Restart();
        const std::uint32_t start = clock.Now();
        Add(Block(type, 105));
        // Both conditions are needed before the clock moves: the send is recorded before the
        // worker starts its timed wait, and advancing in between would shift the next repeat.
        ASSERT_TRUE(WaitUntil([&] { return recorder->Count() == 1 && clock.TimedWaits() == 1; }));
        clock.Advance(199);
        // Still waiting for the remaining millisecond.
        ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1; }));
        EXPECT_EQ(recorder->Count(), 1u);
        for (std::size_t n = 2; n <= 4; ++n) {
            // The first repeat lacks only 1 ms after the 199 already passed. The later ones need
            // the full 200, which gives sends at 200, 400 and 600 ms after the start.
            clock.Advance(n == 2 ? 1 : 200);
            ASSERT_TRUE(WaitUntil([&] { return recorder->Count() == n && clock.TimedWaits() == 1; }));
        }
        Add(Block(type, 205));
        ASSERT_TRUE(WaitUntil([&] { return recorder->Count() == 5; }));
        // No more repeats: the worker waits without a limit now.
        ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 0; }));
        // Time for five more repeats. The marker still being the sixth send shows that none took
        // place.
        clock.Advance(1000);
        Add(Block(12, 211, 5, 8, 64));
        ASSERT_TRUE(WaitUntil([&] { return recorder->Count() == 6; }));
        const auto sent = recorder->All();
        const std::vector<int> codes = {105, 105, 105, 105, 205, 211};
        EXPECT_EQ(recorder->Codes(), codes);
        EXPECT_EQ(sent[0].at, start);
        EXPECT_EQ(sent[1].at, start + 200);
        EXPECT_EQ(sent[2].at, start + 400);
        EXPECT_EQ(sent[3].at, start + 600);
    }
}

TEST_F(Processor, ADroppedLowerPriorityBlockNeitherStartsNorStopsTheRepeat)
{
    Add(Block(14, 101, 5));
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count() == 1 && clock.TimedWaits() == 1; }));
    // Outranked: dropped, and the held press goes on being repeated.
    Add(Block(14, 103, 3));
    Add(Block(14, 203, 3));
    Add(Block(12, 211, 5, 8, 64));
    // The marker was queued after the two outranked blocks, so its arrival as the second send
    // shows that they were dropped. The timed wait shows that the repeat is still pending.
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count() == 2 && clock.TimedWaits() == 1; }));
    // The clock has stood still since the press, so 200 ms makes its repeat due.
    clock.Advance(200);
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count() == 3; }));
    const std::vector<int> codes = {101, 211, 101};
    EXPECT_EQ(recorder->Codes(), codes);
}

// TearDown calls Stop again after this test, so a second Stop must do no harm.
TEST_F(Processor, StopWithBlocksQueuedSendsNothingAfterItReturns)
{
    // Keeps the worker inside its first send, so the four blocks added next are surely still
    // queued when Stop is called.
    recorder->Hold(true);
    Add(Block(12, 101));
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count() == 1; }));
    for (int code : {201, 103, 203, 104})
        Add(Block(12, code));
    // Stop runs on a thread of its own because this one must stay free to release the held send.
    std::thread stopper([&] { processor->Stop(); });
    // The send under way ends only once Stop has asked the worker to end.
    ASSERT_TRUE(WaitUntil([&] { return processor->IsStopRequested(); }));
    recorder->Hold(false);
    stopper.join();
    EXPECT_EQ(recorder->Count(), 1u);
    // A block queued after Stop is never taken either.
    Add(Block(12, 102));
    EXPECT_FALSE(WaitUntil([&] { return recorder->Count() > 1; }, 100));
}

// Numbers wrap at 16 bits: 1 and 0xFFFF are 0xFFFE apart, more than half the range, so 1 is the
// newer. At a distance of exactly 0x8000 neither is ahead and the second argument is returned,
// which is why 0 and 0x8000 give different answers in the two orders.
TEST(AVGetLastSequence, GivesTheNewerOfTwoSequenceNumbers)
{
    const struct {
        std::uint16_t a, b, newer;
    } rows[] = {
        {5, 3, 5}, {3, 5, 5}, {1, 0xFFFF, 1}, {0xFFFF, 1, 1}, {7, 7, 7}, {0, 0x8000, 0x8000}, {0x8000, 0, 0},
        {0x8000, 1, 0x8000}, {0x8001, 1, 1}, {1, 0x8002, 1}, {1, 0x8001, 0x8001},
    };
    for (const auto& r : rows)
        EXPECT_EQ(AVGetLastSequence(r.a, r.b), r.newer) << r.a << " " << r.b;
}

TEST(AVTiming, TimestampAndSleepFollowTheTestClock)
{
    CTestClock clock(5000);
    EXPECT_EQ(AVGetTimestamp(), 5000u);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        AVSleep(300);
        woke = true;
    });
    // The sleeper must be waiting before the clock moves; otherwise its 300 ms would start from a
    // later time.
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1; }));
    clock.Advance(299);
    EXPECT_FALSE(WaitUntil([&] { return woke.load(); }, 50));
    clock.Advance(1);
    EXPECT_TRUE(WaitUntil([&] { return woke.load(); }));
    sleeper.join();
    EXPECT_EQ(AVGetTimestamp(), 5300u);
    // Ids are not the clock's: two draws a while apart differ.
    const std::uint32_t first = AVGenerateSSRC();
    // Drawing again until a value differs keeps one chance repeat from failing the test.
    EXPECT_TRUE(WaitUntil([&] { return AVGenerateSSRC() != first; }));
}

TEST(VideoControlProcessorFactory, SendsThroughThePortTheSettingsFileMaps)
{
    CTempFolder folder;
    // The folder is set before the mapping is written and the processor made, so both use the same
    // file. The slash is needed because the file name is appended directly.
    SetYTSettingsFolderForTest(kvpath::WideFromUtf8(folder.Path() + "/"));
    kvserialtest::CPtyPair pty;
    ASSERT_TRUE(pty.IsOk());
    ASSERT_TRUE(kvserialtest::MapSerialPort(YTSettingsFile(), 6, pty.SlavePath()));
    IAVVideoControlCommandProcessor* p = CreateVideoControlCommandProcessor();
    ASSERT_NE(p, nullptr);
    for (const int code : {101, 103}) {
        const auto bytes = VideoControlCommandBytes({12, 6, 1, 50, code, 5});
        p->AddCommand(bytes.data(), static_cast<int>(bytes.size()));
    }
    // Two commands give three frames, since the worker ends the tilt before the pan. The last byte
    // of a frame is the sum of the five after 0xFF: 01 + 08 + 3F is 48.
    const std::vector<std::uint8_t> expected = {0xFF, 0x01, 0x00, 0x08, 0x00, 0x3F, 0x48,   // tilt up
                                                0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01,   // its end
                                                0xFF, 0x01, 0x00, 0x04, 0x3F, 0x00, 0x44};  // pan left
    EXPECT_EQ(pty.Read(expected.size()), expected);
    p->Stop();
    // The caller owns what the factory returns: it stops the processor first and then deletes it.
    delete p;
    SetYTSettingsFolderForTest(L"");
}

}  // namespace
