// The card layer through its own calls: the settings file, what the SDK and
// the player refuse, the player's bounded buffer, and a stream split
// anywhere decoding into the pictures made.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "capturecard/CardConfig.h"
#include "capturecard/CardPlayer.h"
#include "capturecard/CardSdk.h"
#include "capturecard/CardSource.h"
#include "capturecard/CardTesting.h"
#include "codectest/CodecPeer.h"
#include "nettest/ChildProcess.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// This runs as the program's globals are initialised, so libav is already silent when the tests
// start. Nothing reads the variable, hence maybe_unused.
[[maybe_unused]] const bool g_quiet = codectest::QuietFFmpegLog();

// The bytes not listed are zero. The tests hand it over with length 40; PlayerRefusals shows that
// its first 3 bytes alone, or 40 bytes of another value, do not open a port.
const std::uint8_t kHeader[40] = {0x34, 0x48, 0x4B, 0x48, 0xFE, 0xB3, 0xD0, 0xD6};

// Pictures whose shade tells their number, so that the decoded order can
// be read back.
class NumberedSource : public ICardPictureSource {
public:
    // The size is fixed at 352 by 288, whatever the channel's own format is. The call always
    // succeeds, so the source never runs dry.
    bool Take(std::vector<std::uint8_t>& i420, int& width, int& height) override
    {
        width = 352;
        height = 288;
        // An I420 picture of this size takes 352 * 288 * 3 / 2 = 152064 bytes. The fill of 128 is
        // what remains in the two chroma planes and makes them grey; the loop below overwrites the
        // whole luma plane.
        i420.assign(352 * 288 * 3 / 2, 128);
        // Picture 0 has shade 16, picture 1 has 26, picture 19 has 206, and picture 20 starts
        // again at 16. Neighbours are 10 apart while the decoding test allows a difference of 3,
        // so a lost or swapped picture shows.
        const std::uint8_t shade = static_cast<std::uint8_t>(16 + (m_next % 20) * 10);
        // The picture's shade, with fine detail in its left quarter.
        for (int r = 0; r < 288; ++r) {
            std::memset(i420.data() + r * 352, shade, 352);
            // The detail stays between 16 and 235 and ends at column 87, so the middle of the
            // picture keeps the plain shade that the decoding test reads.
            for (int c = 0; c < 88; ++c)
                i420[r * 352 + c] = static_cast<std::uint8_t>(16 + (c * 37 + r * 61) % 220);
        }
        ++m_next;
        return true;
    }

private:
    int m_next = 0;
};

// One picture over and over, so that every JPEG of it is the same.
class SteadySource final : public NumberedSource {
public:
    // The first call lets the base class make its picture 0 and keeps it. Later calls copy the
    // kept picture and no longer advance the base's counter.
    bool Take(std::vector<std::uint8_t>& i420, int& width, int& height) override
    {
        if (m_picture.empty())
            NumberedSource::Take(m_picture, m_width, m_height);
        i420 = m_picture;
        width = m_width;
        height = m_height;
        return true;
    }

private:
    std::vector<std::uint8_t> m_picture;
    int m_width = 0;
    int m_height = 0;
};

// Sets up two pattern channels, 0 as PAL and 1 as NTSC. The settings and the source factory are
// put in place before InitDSPs, and TearDown ends the card layer before it takes them away again.
// A test that wants another source must replace the factory before it opens its channel.
class Card : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCardTestHooks();
        SetCardConfigForTest(CardConfig{{{"pattern", false}, {"pattern", true}}});
        SetCardSourceFactory([](int, const std::string&, bool) { return std::make_unique<NumberedSource>(); });
        InitDSPs();
    }
    void TearDown() override
    {
        DeInitDSPs();
        SetCardConfigForTest(std::nullopt);
        SetCardSourceFactory({});
        ResetCardTestHooks();
    }
};

// What the stream callback has gathered; types[i] belongs to frames[i]. Count takes the lock
// because a test polls it while Collect may be appending.
struct Collected {
    std::mutex lock;
    std::vector<Bytes> frames;
    std::vector<int> types;
    std::size_t Count()
    {
        std::lock_guard<std::mutex> l(lock);
        return frames.size();
    }
};

// Stream callback whose context is the Collected to fill. It copies the bytes, so the test does
// not depend on the caller's buffer after the return.
int Collect(std::uint32_t, void* data, std::uint32_t length, int type, void* context)
{
    auto* c = static_cast<Collected*>(context);
    std::lock_guard<std::mutex> l(c->lock);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    c->frames.emplace_back(bytes, bytes + length);
    c->types.push_back(type);
    return 0;
}

// count pictures of channel 0, encoded unthrottled at CIF.
std::vector<Bytes> Stream(std::size_t count)
{
    // The callback is registered before the capture starts, so that the stream is gathered from
    // its first picture, which a decoder needs.
    Collected collected;
    RegisterStreamDirectReadCallback(&Collect, &collected);
    SetCardFreeRunningForTest(true);
    const int handle = ChannelOpen(0);
    if (handle == -1 || StartVideoCapture(handle) != 0)
        return {};
    // The result of the wait is not looked at here. After a timeout the list is shorter than
    // count, which the caller finds by checking its size.
    WaitUntil([&] { return collected.Count() >= count; }, 20000);
    ChannelClose(handle);
    SetCardFreeRunningForTest(false);
    RegisterStreamDirectReadCallback(nullptr, nullptr);
    // More than count pictures may have arrived before the channel closed, so the surplus is cut
    // off. The list is used without its lock from here on, which relies on the callbacks having
    // ended with the close above.
    collected.frames.resize(std::min(count, collected.frames.size()));
    return collected.frames;
}

// What the decode callback has gathered in one round; infos[i] describes pictures[i]. The two
// flags record how the player answered calls made from inside the callback.
struct Decoded {
    std::mutex lock;
    std::vector<Bytes> pictures;
    std::vector<FRAME_INFO> infos;
    bool stopRefused = false;
    bool closeRefused = false;
    std::size_t Count()
    {
        std::lock_guard<std::mutex> l(lock);
        return pictures.size();
    }
};
// The decode callback has no context argument, so its target is a global. It must be set before
// the port plays and stay valid until the port is closed.
Decoded* g_decoded = nullptr;

void OnPicture(std::int32_t port, const std::uint8_t* buffer, std::int32_t size, const FRAME_INFO* info, std::int32_t,
               std::int32_t)
{
    std::lock_guard<std::mutex> l(g_decoded->lock);
    g_decoded->pictures.emplace_back(buffer, buffer + size);
    g_decoded->infos.push_back(*info);
    // From its own thread a port can neither stop nor close.
    g_decoded->stopRefused = !Hik_PlayM4_Stop(port);
    // Both flags are written anew at each picture, so in the end they hold the answers given at
    // the last one.
    g_decoded->closeRefused = !Hik_PlayM4_CloseStream(port);
}

}  // namespace

TEST(CardSettings, ReadFromTheProgramsSettingsFile)
{
    struct Row {
        const char* text;
        std::vector<CardChannelConfig> channels;
    };
    // Channel numbers in the keys count from 0, so Source1 sets the second channel and Standard2
    // the third. A channel with no keys of its own is a PAL pattern. A negative count, or one in
    // another section, gives no channels.
    const Row rows[] = {
        {"", {}},
        {"[CaptureCard]\nChannels=0\n", {}},
        {"[CaptureCard]\nChannels=2\n", {{"pattern", false}, {"pattern", false}}},
        {"[CaptureCard]\nChannels=3\nSource1=/dev/video7\nStandard2=NTSC\nStandard0=pal\n",
         {{"pattern", false}, {"/dev/video7", false}, {"pattern", true}}},
        {"[CaptureCard]\nChannels=-4\n", {}},
        {"[Other]\nChannels=3\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        nettest::CTempDir dir;
        std::ofstream(dir.File("KVCfg.ini")) << row.text;
        const CardConfig config = ReadCardConfig(UTF82WCS(dir.Path() + "/"));
        ASSERT_EQ(config.channels.size(), row.channels.size());
        for (std::size_t i = 0; i < row.channels.size(); ++i) {
            EXPECT_EQ(config.channels[i].source, row.channels[i].source) << i;
            EXPECT_EQ(config.channels[i].ntsc, row.channels[i].ntsc) << i;
        }
    }
    nettest::CTempDir dir;
    std::ofstream(dir.File("KVCfg.ini")) << "[CaptureCard]\nChannels=40\n";
    // A count of 40 is cut to 16 channels rather than refused.
    EXPECT_EQ(ReadCardConfig(UTF82WCS(dir.Path() + "/")).channels.size(), 16u);
}

TEST_F(Card, ChannelsOpenOnceAndHandlesAreNotReused)
{
    EXPECT_EQ(GetTotalChannels(), 2);
    // With two channels the valid numbers are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(ChannelOpen(2), -1);
    EXPECT_EQ(ChannelOpen(-1), -1);
    const int first = ChannelOpen(0);
    ASSERT_NE(first, -1);
    EXPECT_EQ(ChannelOpen(0), -1);
    ASSERT_EQ(ChannelClose(first), 0);
    EXPECT_EQ(ChannelClose(first), -1);
    const int second = ChannelOpen(0);
    // Closing makes the channel free to open again, but under a new handle. That way a caller
    // still holding the old handle cannot reach the new opening.
    ASSERT_NE(second, -1);
    EXPECT_NE(second, first);
    // A call on the closed handle reaches nothing.
    EXPECT_NE(StartVideoCapture(first), 0);
    // Starts as StandardNone so that a call which reported success without writing the standard
    // would fail the comparison below.
    VideoStandard_t standard = StandardNone;
    const int ntsc = ChannelOpen(1);
    ASSERT_EQ(GetVideoPara(ntsc, &standard, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(standard, StandardNTSC);
    ASSERT_EQ(GetVideoPara(second, &standard, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(standard, StandardPAL);
    DeInitDSPs();
    EXPECT_EQ(GetTotalChannels(), 0);
    EXPECT_EQ(ChannelOpen(0), -1);
}

TEST_F(Card, RefusedSettings)
{
    const int h = ChannelOpen(0);
    ASSERT_NE(h, -1);
    std::vector<std::uint8_t> buffer(352 * 288 * 3);
    EXPECT_NE(SetEncoderPictureFormat(h, static_cast<PictureFormat_t>(2)), 0);
    // The same call with 10 in place of 0 is expected to succeed in
    // StreamFramesAreKeyPicturesAtTheInterval, so it is the interval of 0 that is refused here.
    EXPECT_NE(SetIBPMode(h, 0, 2, 1, 25), 0);
    EXPECT_NE(SetIBPMode(h, 200, 2, 1, 31), 0);
    EXPECT_NE(SetDefaultQuant(h, 0, 16, 21), 0);
    EXPECT_NE(SetDefaultQuant(h, 16, 16, 32), 0);
    EXPECT_NE(SetBitrateControlMode(h, 2), 0);
    EXPECT_NE(SetDeInterlace(h, 2, 5), 0);
    EXPECT_NE(SetupSubChannel(h, 2), 0);
    EXPECT_NE(SetImageStream(h, 1, 25, 351, 288, buffer.data()), 0);
    // A picture of 1408 by 288 has 405504 pixels, more than the 304128 bytes of this buffer, so
    // the call has to be refused before anything is written.
    EXPECT_NE(SetImageStream(h, 1, 25, 1408, 288, buffer.data()), 0);
    EXPECT_NE(SetImageStream(h, 1, 25, 352, 288, nullptr), 0);
    // Before its first picture a channel has no JPEG picture.
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    EXPECT_NE(GetJpegImage(h, buffer.data(), &size, 100), 0);
    // The prepared failure is used up by one call: the first SetOsd fails and the second succeeds.
    // The count of 2 shows that the failed call is counted too.
    FailCardCallForTest("SetOsd");
    EXPECT_NE(SetOsd(h, false), 0);
    EXPECT_EQ(SetOsd(h, false), 0);
    EXPECT_EQ(CardCallCountForTest("SetOsd"), 2);
}

TEST_F(Card, JpegPictureFailsWhenItDoesNotFit)
{
    // Set before ChannelOpen so that the channel gets the steady source. Sizes of different JPEG
    // calls can be compared only because the picture stays the same.
    SetCardSourceFactory([](int, const std::string&, bool) { return std::make_unique<SteadySource>(); });
    const int h = ChannelOpen(0);
    ASSERT_EQ(SetEncoderPictureFormat(h, ENC_4CIF), 0);
    std::vector<std::uint8_t> image(352 * 288 * 3);
    ASSERT_EQ(SetImageStream(h, 1, 25, 352, 288, image.data()), 0);
    CardChannelState s;
    ASSERT_TRUE(WaitUntil([&] { return GetCardChannelStateForTest(0, s) && s.pictures >= 2; }, 5000));
    std::vector<std::uint8_t> jpeg(0xC6000);
    // The size goes in as the room in the buffer and comes back as the length of the picture, so
    // it has to be set again before another call.
    std::uint32_t size = static_cast<std::uint32_t>(jpeg.size());
    ASSERT_EQ(GetJpegImage(h, jpeg.data(), &size, 100), 0);
    ASSERT_GT(size, 1000u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    // One byte less than the same picture has just needed, which is the tightest case of a buffer
    // that is too small.
    std::uint32_t small = size - 1;
    EXPECT_NE(GetJpegImage(h, jpeg.data(), &small, 100), 0);
    // A lower quality gives a smaller picture.
    std::uint32_t lower = static_cast<std::uint32_t>(jpeg.size());
    ASSERT_EQ(GetJpegImage(h, jpeg.data(), &lower, 50), 0);
    EXPECT_LT(lower, size);
}

TEST_F(Card, PlayerRefusals)
{
    const Bytes badMagic(40, 0x34);
    EXPECT_FALSE(Hik_PlayM4_OpenStream(16, badMagic.data(), 40, 204800));
    EXPECT_FALSE(Hik_PlayM4_OpenStream(16, kHeader, 3, 204800));
    EXPECT_FALSE(Hik_PlayM4_OpenStream(16, nullptr, 40, 204800));
    EXPECT_FALSE(Hik_PlayM4_OpenStream(-1, kHeader, 40, 204800));
    // Port numbers run from 0, so kPlayPortsMax itself is the first one out of range.
    EXPECT_FALSE(Hik_PlayM4_OpenStream(kPlayPortsMax, kHeader, 40, 204800));
    EXPECT_FALSE(Hik_PlayM4_OpenStream(16, kHeader, 40, 100));
    ASSERT_TRUE(Hik_PlayM4_OpenStream(16, kHeader, 40, 4096));
    EXPECT_FALSE(Hik_PlayM4_OpenStream(16, kHeader, 40, 4096));
    EXPECT_FALSE(Hik_PlayM4_SetStreamOpenMode(16, 5));
    EXPECT_FALSE(Hik_PlayM4_InputData(17, kHeader, 40));

    // The buffer takes a whole input or none of it.
    const Bytes part(3000, 0), rest(1096, 0);
    EXPECT_TRUE(Hik_PlayM4_InputData(16, part.data(), 3000));
    EXPECT_FALSE(Hik_PlayM4_InputData(16, part.data(), 3000));
    EXPECT_TRUE(Hik_PlayM4_InputData(16, rest.data(), 1096));
    EXPECT_FALSE(Hik_PlayM4_InputData(16, rest.data(), 1));
    EXPECT_FALSE(WaitPlayPortIdleForTest(16, 10));  // not playing
    ASSERT_TRUE(Hik_PlayM4_Play(16, nullptr));
    EXPECT_TRUE(WaitPlayPortIdleForTest(16, 5000));
    // These 3000 bytes fit again only because the playing port has emptied the full buffer.
    EXPECT_TRUE(Hik_PlayM4_InputData(16, part.data(), 3000));
    EXPECT_TRUE(Hik_PlayM4_CloseStream(16));
    EXPECT_FALSE(Hik_PlayM4_CloseStream(16));
}

TEST_F(Card, StreamSplitAnywhereDecodesToThePicturesMade)
{
    const auto frames = Stream(30);
    ASSERT_EQ(frames.size(), 30u);
    Bytes stream;
    for (const Bytes& f : frames)
        stream.insert(stream.end(), f.begin(), f.end());
    struct Row {
        std::size_t piece;
    };
    // Pieces of 1 and 7 bytes cut through start codes and headers, while 65539 can hold several
    // pictures and ends at odd places. Each piece size gets a newly opened port.
    for (const Row row : {Row{1}, Row{7}, Row{1000}, Row{65536 + 3}}) {
        SCOPED_TRACE(row.piece);
        Decoded decoded;
        g_decoded = &decoded;
        ASSERT_TRUE(Hik_PlayM4_OpenStream(20, kHeader, 40, 204800));
        ASSERT_TRUE(Hik_PlayM4_SetDecCallBack(20, &OnPicture));
        ASSERT_TRUE(Hik_PlayM4_SetStreamOpenMode(20, 0));
        ASSERT_TRUE(Hik_PlayM4_Play(20, nullptr));
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min(row.piece, stream.size() - at);
            // A refused piece leaves the position where it is, so the same bytes are offered again
            // once the port has emptied its buffer. The largest piece, 65539 bytes, is well below
            // the 204800 of the buffer, so the second try has room.
            if (Hik_PlayM4_InputData(20, stream.data() + at, static_cast<std::uint32_t>(n)))
                at += n;
            else
                ASSERT_TRUE(WaitPlayPortIdleForTest(20, 5000));
        }
        // Waits until the buffered input has been decoded before closing, so that the count below
        // does not depend on how fast the decoding thread ran.
        ASSERT_TRUE(WaitPlayPortIdleForTest(20, 10000));
        ASSERT_TRUE(Hik_PlayM4_CloseStream(20));
        g_decoded = nullptr;
        // The last picture waits for the start of one that never comes.
        ASSERT_EQ(decoded.pictures.size(), frames.size() - 1);
        for (std::size_t i = 0; i < decoded.pictures.size(); ++i) {
            const FRAME_INFO& info = decoded.infos[i];
            EXPECT_EQ(info.type, kPlayFrameYV12);
            EXPECT_EQ(info.width, 352);
            EXPECT_EQ(info.height, 288);
            ASSERT_EQ(decoded.pictures[i].size(), 352u * 288 * 3 / 2);
            // The same formula as in NumberedSource, so picture i must be the i-th one made;
            // picture 20 is expected at 16 again.
            const int shade = 16 + static_cast<int>(i % 20) * 10;
            // Row 144, column 176 is the middle of the picture, clear of the detail in its left
            // quarter.
            EXPECT_NEAR(decoded.pictures[i][352 * 144 + 176], shade, 3) << i;
            // Grey chroma in both planes, V first.
            EXPECT_NEAR(decoded.pictures[i][352 * 288], 128, 3);
            // The luma takes 101376 bytes and each chroma plane 25344, so the second chroma plane
            // starts at 126720, which is 5/4 of the luma.
            EXPECT_NEAR(decoded.pictures[i][352 * 288 * 5 / 4], 128, 3);
        }
        EXPECT_TRUE(decoded.stopRefused);
        EXPECT_TRUE(decoded.closeRefused);
    }
}

TEST_F(Card, StreamFramesAreKeyPicturesAtTheInterval)
{
    SetCardFreeRunningForTest(true);
    Collected collected;
    RegisterStreamDirectReadCallback(&Collect, &collected);
    const int h = ChannelOpen(0);
    ASSERT_EQ(SetIBPMode(h, 10, 2, 1, 25), 0);
    ASSERT_EQ(StartVideoCapture(h), 0);
    ASSERT_TRUE(WaitUntil([&] { return collected.Count() >= 25; }, 10000));
    ASSERT_EQ(CaptureIFrame(h), 0);
    // The number of pictures gathered at the request is where the search for the requested key
    // picture starts. Waiting for three more keeps both indexes read below within the list.
    const std::size_t asked = collected.Count();
    ASSERT_TRUE(WaitUntil([&] { return collected.Count() >= asked + 3; }, 10000));
    ASSERT_EQ(StopVideoCapture(h), 0);
    ChannelClose(h);
    std::lock_guard<std::mutex> l(collected.lock);
    // Key pictures are expected at 0, 10 and 20. The request came after at least 25 pictures, so
    // it cannot have changed these first 21.
    for (std::size_t i = 0; i < 21; ++i)
        EXPECT_EQ(collected.types[i], i % 10 == 0 ? kCardFrameKey : kCardFrameOther) << i;
    // The request takes effect with the next picture or the one after.
    bool keyAfterAsking = false;
    for (std::size_t i = asked; i < asked + 2; ++i)
        keyAfterAsking = keyAfterAsking || collected.types[i] == kCardFrameKey;
    EXPECT_TRUE(keyAfterAsking);
}
