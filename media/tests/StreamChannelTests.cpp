// Desktop and file channels without a relay: the sink table, the attached
// receiver, the slowest consumer's backlog and the frames each consumer
// takes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/DesktopChannel.h"
#include "media/DesktopReceiver.h"
#include "media/DesktopSink.h"
#include "media/FileChannel.h"
#include "media/FileReceiver.h"
#include "media/FileSink.h"

namespace {

class CTestDesktopChannel : public CDesktopChannel {
public:
    using CDesktopChannel::CDesktopChannel;
    void OnDesktopSinkData(const void*, int) override {}
};

class CTestFileChannel : public CFileChannel {
public:
    using CFileChannel::CFileChannel;
    void OnFileSinkData(const void*, int) override {}
};

// The shared part of the desktop and file test sinks: a fixed backlog and a list of frames. The
// derived classes only route their channel's callback to Take.
template <class Base, class Channel>
class CQueuedSink : public Base {
public:
    // Attach runs before the derived class is constructed, so the channel must not deliver a frame
    // until the constructor has returned. The this-> is needed because Base is a template
    // parameter.
    CQueuedSink(Channel& channel, std::uint32_t queued) : Base(channel), m_queued(queued) { this->Attach(); }
    bool IsDisconnected() override { return false; }
    std::uint32_t GetBufferingFrameCount() override { return m_queued; }
    // Copies by length, so frames with zero bytes inside are kept whole.
    void Take(const void* data, int len) { frames.emplace_back(static_cast<const char*>(data), len); }
    std::vector<std::string> frames;

private:
    std::uint32_t m_queued;
};

class CDesktopTestSink : public CQueuedSink<CDesktopSink, CDesktopChannel> {
public:
    using CQueuedSink::CQueuedSink;
    void OnDesktopChannelData(const void* data, int len) override { Take(data, len); }
};

class CFileTestSink : public CQueuedSink<CFileSink, CFileChannel> {
public:
    using CQueuedSink::CQueuedSink;
    void OnFileChannelData(const void* data, int len) override { Take(data, len); }
};

// The receivers need someone to notify; these tests look at the channels alone, so one object
// serves both kinds and ignores the calls.
class CNoNotify : public IDesktopReceiverNotify, public IFileReceiverNotify {
public:
    void OnDesktopReceiverData(const char*, int) override {}
    void OnDesktopReceiverConnected(std::uint32_t) override {}
    void OnFileReceiverData(const char*, int) override {}
    void OnFileReceiverConnected(std::uint32_t) override {}
};
// Lives for the whole program, so it outlasts the receivers that refer to it.
CNoNotify g_notify;

// Has no backlog to set, unlike the file receiver below: the desktop channel's figure does not
// include its receiver.
class CDesktopTestReceiver : public CDesktopReceiver {
public:
    explicit CDesktopTestReceiver(CDesktopChannel& channel) : CDesktopReceiver(g_notify, channel) {}
    bool IsDisconnected() override { return false; }
    void OnDesktopChannelData(const void* data, int len) override
    {
        frames.emplace_back(static_cast<const char*>(data), len);
    }
    std::vector<std::string> frames;
};

class CFileTestReceiver : public CFileReceiver {
public:
    CFileTestReceiver(CFileChannel& channel, std::uint32_t queued) : CFileReceiver(g_notify, channel), m_queued(queued)
    {
    }
    bool IsDisconnected() override { return false; }
    void OnFileChannelData(const void*, int) override {}
    std::uint32_t GetBufferingFrameCount() override { return m_queued; }

private:
    std::uint32_t m_queued;
};

struct BufferingCase {
    const char* note;
    std::vector<std::uint32_t> sinks;  // frames queued in each sink
    // 0 differs from -1: an attached receiver with nothing queued pulls the file channel's figure
    // down to 0.
    int receiverQueued;                // -1: no receiver attached
    std::uint32_t desktop;
    std::uint32_t file;
};

TEST(StreamChannel, BufferingFrameCountIsTheSlowestConsumersBacklog)
{
    // The expected figure is the smallest count among the consumers, at most 8192: 3 and 5 give 3,
    // and one idle sink gives 0. The file channel includes its receiver, the desktop channel does
    // not, so a sink with 7 and a receiver with 4 give 7 and 4. With nobody to count, the figure
    // is 0.
    const BufferingCase cases[] = {
        {"no consumer", {}, -1, 0, 0},
        {"3 and 5 queued", {3, 5}, -1, 3, 3},
        {"3, 5 and an idle sink", {3, 5, 0}, -1, 0, 0},
        {"9000 queued in the only sink", {9000}, -1, 8192, 8192},
        {"only an attached receiver with 4", {}, 4, 0, 4},
        {"a sink with 7 and a receiver with 4", {7}, 4, 7, 4},
        {"a sink with 7 and an idle receiver", {7}, 0, 7, 0},
    };
    for (const BufferingCase& c : cases) {
        CTestDesktopChannel desktop(1);
        CTestFileChannel file(1);
        // Held by pointer because the sinks attach themselves on construction and must keep their
        // address while the vector grows.
        std::vector<std::unique_ptr<CDesktopTestSink>> desktopSinks;
        std::vector<std::unique_ptr<CFileTestSink>> fileSinks;
        for (std::uint32_t queued : c.sinks) {
            desktopSinks.push_back(std::make_unique<CDesktopTestSink>(desktop, queued));
            fileSinks.push_back(std::make_unique<CFileTestSink>(file, queued));
        }
        CDesktopTestReceiver desktopReceiver(desktop);
        // Without the check, -1 would turn into 4294967295 queued frames. The receiver is built in
        // each case but attached only when the case has one.
        CFileTestReceiver fileReceiver(file, c.receiverQueued < 0 ? 0 : static_cast<std::uint32_t>(c.receiverQueued));
        if (c.receiverQueued >= 0) {
            desktopReceiver.Attach();
            fileReceiver.Attach();
        }
        EXPECT_EQ(desktop.GetBufferingFrameCount(), c.desktop) << c.note;
        EXPECT_EQ(file.GetBufferingFrameCount(), c.file) << c.note;
    }
}

TEST(StreamChannel, EmptyOnlyAfterAConsumerCameAndWent)
{
    CTestDesktopChannel desktop(5);
    CTestFileChannel file(5);
    // A new channel has no consumers, yet does not count as empty; otherwise it could be taken for
    // finished before its first consumer arrives.
    EXPECT_FALSE(desktop.IsEmpty());
    EXPECT_FALSE(desktop.IsDirty());
    EXPECT_EQ(desktop.GetDesktopSinkCount(), 0u);
    EXPECT_FALSE(file.IsEmpty());
    EXPECT_FALSE(file.IsDirty());
    {
        // The desktop channel gets a sink and the file channel a receiver, so either kind is shown
        // to count as a consumer. Both detach at the end of this block.
        CDesktopTestSink sink(desktop, 0);
        CFileTestReceiver receiver(file, 0);
        receiver.Attach();
        EXPECT_EQ(desktop.GetDesktopSinkCount(), 1u);
        EXPECT_TRUE(file.HasFileReceiver());
        EXPECT_FALSE(desktop.IsEmpty());
        EXPECT_FALSE(file.IsEmpty());
    }
    EXPECT_TRUE(desktop.IsDirty());
    EXPECT_TRUE(desktop.IsEmpty());
    EXPECT_TRUE(file.IsDirty());
    EXPECT_TRUE(file.IsEmpty());
}

TEST(StreamChannel, AnIdOfZeroDrawsOneAndACopyNamesTheSameChannel)
{
    CTestDesktopChannel a(0), b(0), kept(77);
    EXPECT_NE(a.GetDesktopChannelID(), 0u);
    EXPECT_NE(a.GetDesktopChannelID(), b.GetDesktopChannelID());
    EXPECT_EQ(kept.GetDesktopChannelID(), 77u);
    CTestFileChannel f(0), g(9);
    EXPECT_NE(f.GetFileChannelID(), 0u);
    EXPECT_EQ(g.GetFileChannelID(), 9u);

    // Attached before the copy is made, so the count of 0 below shows that consumers do not come
    // along with the ID.
    CDesktopTestSink sink(a, 0);
    CTestDesktopChannel copy(a);
    EXPECT_EQ(copy.GetDesktopChannelID(), a.GetDesktopChannelID());
    EXPECT_EQ(copy.GetDesktopSinkCount(), 0u) << "a copy starts without consumers";
    CTestFileChannel assigned(3);
    // Assignment replaces the channel's own ID, 3, with the one f drew.
    assigned = f;
    EXPECT_EQ(assigned.GetFileChannelID(), f.GetFileChannelID());
}

TEST(StreamChannel, DetachingAnotherReceiverKeepsTheAttachment)
{
    CTestDesktopChannel desktop(1);
    CDesktopTestReceiver attached(desktop), other(desktop);
    attached.Attach();
    // Detaching compares the receiver with the attached one, so a receiver that was never
    // attached, or was replaced, cannot remove the current one.
    desktop.DetachToDesktopReceiver(&other);
    EXPECT_TRUE(desktop.HasDesktopReceiver());
    desktop.DetachToDesktopReceiver(&attached);
    EXPECT_FALSE(desktop.HasDesktopReceiver());

    CTestFileChannel file(1);
    CFileTestReceiver fileAttached(file, 0), fileOther(file, 0);
    fileAttached.Attach();
    file.DetachFileReceiver(&fileOther);
    EXPECT_TRUE(file.HasFileReceiver());
}

TEST(StreamChannel, EveryFrameReachesEverySinkAndTheReceiver)
{
    CTestDesktopChannel desktop(1);
    CDesktopTestSink low(desktop, 0), high(desktop, 0);
    CDesktopTestReceiver receiver(desktop);
    receiver.Attach();
    // Frames are handed straight to the channel, which passes them to both sinks and the receiver
    // before returning.
    desktop.OnDesktopChannelData("ab", 2);
    desktop.OnDesktopChannelData("x", 1);
    // The test sinks take what comes; the relay's sinks drop 1-byte frames
    // (StreamRelayTests), the receiver applies its own rule.
    EXPECT_EQ(low.frames, (std::vector<std::string>{"ab", "x"}));
    EXPECT_EQ(high.frames, low.frames);
    EXPECT_EQ(receiver.frames, low.frames);
}

}  // namespace
