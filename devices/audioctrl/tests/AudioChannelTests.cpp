// Capture channel -> packets -> player channel -> PullPcm: the packet
// counters, levels, losses, codec changes, the sequence wrap and bad input.
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace enginetest;

namespace {

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value; a
// packet that does not parse fails the test, yet a head is still returned.
AUDIO_PACKET_HEAD HeadOf(const Bytes& packet)
{
    AudioPacketView view;
    EXPECT_TRUE(ReadAudioPacket(packet.data(), packet.size(), view));
    return view.head;
}

// The sequence number is the packet's first two bytes, high byte first: 258 becomes 1, 2. Only the
// copy changes, so one encoded frame can be sent under many numbers.
Bytes WithSequence(const Bytes& packet, std::uint16_t sequence)
{
    Bytes copy = packet;
    copy[0] = static_cast<std::uint8_t>(sequence >> 8);
    copy[1] = static_cast<std::uint8_t>(sequence);
    return copy;
}

}  // namespace

class ChannelTest : public EngineTest {
protected:
    // Takes one block of 20 ms, 320 samples or 640 bytes, straight from the player. The buffer
    // starts as zeros and is returned whole, so a pull that writes nothing reads as silence;
    // delivered gets the byte count that tells the two apart.
    std::vector<short> Pull(IAudioPlayerChannel* player, int* delivered = nullptr)
    {
        std::vector<short> pcm(320, 0);
        const int n = Inside(player)->PullPcm(pcm.data(), 640);
        if (delivered)
            *delivered = n;
        return pcm;
    }
    int PullBytes(IAudioPlayerChannel* player)
    {
        int n = 0;
        Pull(player, &n);
        return n;
    }
    CQuietPlayer quiet;
};

TEST_F(ChannelTest, PacketCounters)
{
    struct Row {
        const char* what;
        AUDIO_CODEC_TYPE codec;
        int blockSamples;
        int blocks;
        std::vector<std::uint32_t> timestamps;
    };
    // Timestamps count samples at the codec's own rate. A 320-sample block moves wide band on by
    // 320 but narrow band by 160, and six 160-sample blocks fill just three wide band frames.
    const Row rows[] = {
        {"wide band, 640-byte blocks", AUDIO_CODEC_SPEEX_WB, 320, 3, {0, 320, 640}},
        {"narrow band, 640-byte blocks", AUDIO_CODEC_SPEEX_NB, 320, 3, {0, 160, 320}},
        {"wide band, 320-byte blocks: every second one", AUDIO_CODEC_SPEEX_WB, 160, 6, {0, 320, 640}},
        {"AMR-WB", AUDIO_CODEC_AMR_WB, 320, 2, {0, 320}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CPacketLog log;
        IAudioCaptureChannel* channel = CreateAudioCaptureChannel(log, 0, row.codec);
        ASSERT_NE(channel, nullptr);
        for (int b = 0; b < row.blocks; ++b)
            Capture(Sine(440, static_cast<std::size_t>(row.blockSamples), 8000,
                         static_cast<std::size_t>(b * row.blockSamples)));
        const std::vector<Bytes> packets = log.Packets();
        // Must stop the test on a mismatch, since the loop below indexes row.timestamps by packet.
        ASSERT_EQ(packets.size(), row.timestamps.size());
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const AUDIO_PACKET_HEAD head = HeadOf(packets[i]);
            // Sequences start at 1 while timestamps start at 0: the third wide band packet has
            // sequence 3 and timestamp 640.
            EXPECT_EQ(head.sequence, i + 1);
            EXPECT_EQ(head.codec, row.codec);
            EXPECT_EQ(head.timestamp, row.timestamps[i]);
            EXPECT_EQ(packets[i].back(), kAudioPacketTrailer);
            EXPECT_LE(packets[i].size(), 1074u);
        }
        channel->Release();
    }
}

TEST_F(ChannelTest, CaptureLevelAndEnable)
{
    CPacketLog log;
    IAudioCaptureChannel* channel = CreateAudioCaptureChannel(log, 0, AUDIO_CODEC_SPEEX_WB);
    ASSERT_NE(channel, nullptr);
    // The levels below are compared almost exactly, so processing that could alter the samples is
    // switched off first.
    EnableAns(false);
    EnableAec(false);
    // The largest peak since the last call, then 0.
    Capture(Sine(440, 320, 1000));
    Capture(Sine(440, 320, 5000));
    Capture(Sine(440, 320, 2000));
    // The loudest block lies between two quieter ones: a level that kept the first block would
    // read 1000, one that kept the last 2000.
    EXPECT_NEAR(channel->GetAudioLevel(), 5000, 5);
    EXPECT_EQ(channel->GetAudioLevel(), 0);
    // -32768 is not counted (taken in 16 bits); 32767 is.
    Capture(std::vector<short>(320, -32768));
    EXPECT_EQ(channel->GetAudioLevel(), 0);
    std::vector<short> top(320, 0);
    // A single loud sample in a silent block is enough to set the level, which an average would
    // hide.
    top[7] = 32767;
    Capture(top);
    EXPECT_EQ(channel->GetAudioLevel(), 32767);
    // While the owner says no: no packet, no level.
    const std::size_t before = log.Packets().size();
    log.enabled = false;
    Capture(Sine(440, 320, 9000));
    EXPECT_EQ(log.Packets().size(), before);
    EXPECT_EQ(channel->GetAudioLevel(), 0);
    log.enabled = true;
    Capture(Sine(440, 320, 9000));
    EXPECT_EQ(log.Packets().size(), before + 1);
    // A bit rate is data over elapsed time, so the test clock has to move before the reading.
    clock.Advance(100);
    EXPECT_GT(channel->GetBitrate(), 0.0);
    channel->Release();
}

TEST_F(ChannelTest, LossesAreConcealed)
{
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    CAudioPacketStream stream;
    const std::vector<Bytes> packets = Encode(AUDIO_CODEC_SPEEX_WB, Sine(440, 320 * 4, 8000), stream);
    ASSERT_EQ(packets.size(), 4u);
    // Nothing before the first packet.
    EXPECT_EQ(PullBytes(player), 0);
    Play(player, packets[0]);
    Play(player, packets[1]);
    // packets[2], sequence 3, is left out, so the gap shows only when packet 4 is in the buffer.
    Play(player, packets[3]);
    std::vector<double> levels;
    // Four pulls for three packets: the lost frame keeps its place in time, and each pull still
    // delivers a full block.
    for (int i = 0; i < 4; ++i) {
        int n = 0;
        levels.push_back(Rms(Pull(player, &n)));
        EXPECT_EQ(n, 640) << i;
    }
    // Frame 3 is concealed: sound, not silence.
    EXPECT_GT(levels[2], 1000);
    EXPECT_GT(levels[3], 1000);
    EXPECT_GT(player->GetAudioLevel(), 5000);
    player->Release();
}

TEST_F(ChannelTest, CodecChangesAndUnplayableCodecs)
{
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    CAudioPacketStream wide;
    CAudioPacketStream narrow;
    const std::vector<Bytes> wb = Encode(AUDIO_CODEC_SPEEX_WB, Sine(440, 320 * 10, 8000), wide);
    const std::vector<Bytes> nb = Encode(AUDIO_CODEC_SPEEX_NB, Sine(440, 320 * 10, 8000), narrow);
    for (int i = 0; i < 3; ++i) {
        Play(player, wb[static_cast<std::size_t>(i)]);
        EXPECT_EQ(PullBytes(player), 640);
    }
    // Another codec starts over with its own decoder (and the resampler).
    for (int i = 0; i < 3; ++i) {
        Play(player, nb[static_cast<std::size_t>(i)]);
        // A narrow band frame holds 160 samples, yet the pull gives 640 bytes, or 320 samples,
        // because the player's output rate stays the same.
        EXPECT_EQ(PullBytes(player), 640) << i;
    }
    // Codecs that cannot be decoded reset the channel: nothing plays until
    // a supported packet arrives.
    for (std::uint8_t codec : {std::uint8_t{5}, std::uint8_t{AUDIO_CODEC_G7221}, std::uint8_t{AUDIO_CODEC_ILBC},
                               std::uint8_t{AUDIO_CODEC_NONE}, std::uint8_t{99}}) {
        SCOPED_TRACE(static_cast<int>(codec));
        Bytes other = wb[5];
        // Byte 2 of the head is the codec; the rest stays a well-formed wide band packet, so the
        // codec alone causes the reset.
        other[2] = codec;
        Play(player, other);
        EXPECT_EQ(PullBytes(player), 0);
        // The second pull checks that the reset channel does not start concealing either.
        EXPECT_EQ(PullBytes(player), 0);
        // Each round sends this same packet again. The reset before it makes the stream start
        // over, so its repeated number does not count as late.
        Play(player, wb[6]);
        EXPECT_EQ(PullBytes(player), 640);
    }
    player->Release();
}

TEST_F(ChannelTest, AacBypassesTheJitterBufferAndAmrWbPlays)
{
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    CAudioPacketStream aacStream;
    const std::vector<Bytes> aac = Encode(AUDIO_CODEC_AAC, Sine(440, 1024 * 6, 8000), aacStream);
    ASSERT_GE(aac.size(), 3u);
    // Each packet is decoded on arrival: 2048 bytes of PCM, three whole
    // pulls, then nothing until the next packet.
    Play(player, aac[0]);
    EXPECT_EQ(PullBytes(player), 640);
    EXPECT_EQ(PullBytes(player), 640);
    EXPECT_EQ(PullBytes(player), 640);
    // Three pulls take 1920 of the 2048 bytes. The 128 left are less than a block, and the pull
    // gives 0 instead of a part of one.
    EXPECT_EQ(PullBytes(player), 0);
    Play(player, aac[1]);
    EXPECT_EQ(PullBytes(player), 640);

    // The same player goes on with another codec, so this part also covers the change away from
    // AAC.
    CAudioPacketStream amrStream;
    const std::vector<Bytes> amr = Encode(AUDIO_CODEC_AMR_WB, Sine(440, 320 * 20, 8000), amrStream);
    ASSERT_EQ(amr.size(), 20u);
    std::vector<short> out;
    for (const Bytes& packet : amr) {
        Play(player, packet);
        const std::vector<short> block = Pull(player);
        out.insert(out.end(), block.begin(), block.end());
    }
    // The first five of the twenty blocks are left out, so a quiet start does not pull the level
    // down.
    EXPECT_GT(Rms(out, 320 * 5), 3000);
    player->Release();
}

TEST_F(ChannelTest, PlaysOnAcrossTheSequenceWrap)
{
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    CAudioPacketStream stream;
    const std::vector<Bytes> frames = Encode(AUDIO_CODEC_SPEEX_WB, Sine(440, 320 * 50, 8000), stream);
    int silent = 0;
    for (std::uint32_t n = 1; n <= 70000; ++n) {
        // The cast wraps the number: 65535 is followed by 0, and 70000 goes out as 4464. The index
        // runs through frames 5 to 44 over and over, which leaves out the start of the encoded
        // tone.
        Play(player, WithSequence(frames[n % 40 + 5], static_cast<std::uint16_t>(n)));
        int delivered = 0;
        const double level = Rms(Pull(player, &delivered));
        ASSERT_EQ(delivered, 640) << n;
        // The byte count alone would not show a stream lost at the wrap, as concealed frames are
        // 640 bytes too. The level does: packets taken for late ones would leave the sound to
        // fade.
        if (n > 65536 && level < 1000)
            ++silent;
    }
    EXPECT_EQ(silent, 0);
    player->Release();
}

TEST_F(ChannelTest, BadPackets)
{
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    CAudioPacketStream stream;
    const std::vector<Bytes> packets = Encode(AUDIO_CODEC_SPEEX_WB, Sine(440, 320 * 10, 8000), stream);
    Play(player, packets[0]);
    EXPECT_EQ(PullBytes(player), 640);
    // Under 8 bytes: ignored, the stream plays on.
    for (int length : {0, 1, 7}) {
        player->PlayAudioPacket(reinterpret_cast<const char*>(packets[1].data()), length);
        player->PlayAudioPacket(nullptr, length);
    }
    player->PlayAudioPacket(reinterpret_cast<const char*>(packets[1].data()), -5);
    // The same packet sent whole now plays, which shows that the short calls before it did not use
    // up its place in the stream.
    Play(player, packets[1]);
    EXPECT_EQ(PullBytes(player), 640);
    // A payload longer than the jitter buffer hands out is dropped whole:
    // its frame is concealed and the stream goes on.
    Bytes huge(7 + 3000 + 1, 0x5A);
    // The 7 head bytes come from the third packet, so the oversized one carries the expected
    // sequence and codec and only its length is wrong.
    std::copy(packets[2].begin(), packets[2].begin() + 7, huge.begin());
    Play(player, huge);
    EXPECT_EQ(PullBytes(player), 640);
    Play(player, packets[3]);
    EXPECT_EQ(PullBytes(player), 640);
    // Garbage of the right codec decodes to something or silence, never a
    // fault.
    Bytes garbage(40, 0xFF);
    // Again a valid head, this time the fifth packet's, so the 0xFF bytes get past the head checks
    // and reach the decoder.
    std::copy(packets[4].begin(), packets[4].begin() + 7, garbage.begin());
    Play(player, garbage);
    EXPECT_EQ(PullBytes(player), 640);
    player->Release();
}

TEST_F(ChannelTest, PlayerLevelIsThePeakSinceTheLastCall)
{
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    EXPECT_EQ(player->GetAudioLevel(), 0);
    CAudioPacketStream stream;
    const std::vector<Bytes> packets = Encode(AUDIO_CODEC_SPEEX_WB, Sine(440, 320 * 10, 12000), stream);
    std::vector<short> all;
    for (int i = 0; i < 6; ++i) {
        Play(player, packets[static_cast<std::size_t>(i)]);
        const std::vector<short> block = Pull(player);
        all.insert(all.end(), block.begin(), block.end());
    }
    // The expected peak comes from the pulled samples, not from the 12000 put in: the codec is
    // lossy, and only this way can the level be compared exactly.
    int peak = 0;
    // -32768 counts as 0, as in the capture level, because its magnitude does not fit in 16 bits;
    // -32767 counts as 32767.
    for (short s : all)
        peak = std::max(peak, s == -32768 ? 0 : std::abs(static_cast<int>(s)));
    EXPECT_EQ(player->GetAudioLevel(), peak);
    EXPECT_EQ(player->GetAudioLevel(), 0);
    player->Release();
}
