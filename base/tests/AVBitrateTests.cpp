/*
 * Checks a byte meter against a clock that moves only when told to. A reading divides the bytes
 * delivered since the last counted reading by the milliseconds elapsed and then starts a new
 * count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/AVBitrate.h"
#include "base/TestClock.h"

TEST(AVBitrate, KilobitsAndKilobytesPerSecond)
{
    CTestClock clock;
    AVBitrate bits;
    AVBitrate bytes;
    bits.OnDeliver(100000);
    bits.OnDeliver(25000);
    bytes.OnDeliver(125000);
    clock.Advance(1000);
    // 125000 bytes in one second are 1000000 bits, or 1000 kilobits. GetKBPS divides by 1024
    // instead: 125000 / 1024 = 122.07.
    EXPECT_DOUBLE_EQ(bits.GetBitrate(), 1000.0);
    EXPECT_NEAR(bytes.GetKBPS(), 122.07, 0.005);
}

TEST(AVBitrate, NoMillisecondPassedKeepsCounting)
{
    CTestClock clock;
    AVBitrate meter;
    meter.OnDeliver(1000);
    clock.Advance(10);
    EXPECT_DOUBLE_EQ(meter.GetBitrate(), 800.0);
    meter.OnDeliver(500);
    EXPECT_DOUBLE_EQ(meter.GetBitrate(), 0.0);
    EXPECT_DOUBLE_EQ(meter.GetKBPS(), 0.0);
    meter.OnDeliver(500);
    clock.Advance(8);
    // The readings with no time elapsed gave 0 but kept the count, so both deliveries of 500 are
    // here: 8000 bits / 8 ms = 1000.
    EXPECT_DOUBLE_EQ(meter.GetBitrate(), 1000.0);
}

TEST(AVBitrate, ReadingRestartsTheCount)
{
    CTestClock clock;
    AVBitrate meter;
    meter.OnDeliver(4000);
    clock.Advance(4);
    EXPECT_DOUBLE_EQ(meter.GetBitrate(), 8000.0);
    clock.Advance(4);
    EXPECT_DOUBLE_EQ(meter.GetBitrate(), 0.0);
}

TEST(AVBitrate, ElapsedTimeAcrossTheClockWrap)
{
    // Starts 50 ms before the 32-bit wrap. Unsigned subtraction still gives 100 ms, and 10000 bits
    // / 100 ms = 100.
    CTestClock clock(0xFFFFFFFFu - 49);
    AVBitrate meter;
    meter.OnDeliver(1250);
    clock.Advance(100);
    EXPECT_DOUBLE_EQ(meter.GetBitrate(), 100.0);
}

TEST(AVBitrate, NegativeCountsAreIgnored)
{
    CTestClock clock;
    AVBitrate meter;
    meter.OnDeliver(1000);
    meter.OnDeliver(-400);
    clock.Advance(1);
    EXPECT_DOUBLE_EQ(meter.GetBitrate(), 8000.0);
}

TEST(AVBitrate, CountOnOneThreadReadOnAnotherLosesNoByte)
{
    CTestClock clock;
    AVBitrate meter;
    constexpr int kDeliveries = 100000;
    std::atomic<bool> done{false};
    std::thread counter([&] {
        for (int i = 0; i < kDeliveries; ++i)
            meter.OnDeliver(3);
        done = true;
    });
    double bytesSeen = 0;
    while (!done) {
        clock.Advance(1);
        bytesSeen += meter.GetBitrate() / 8.0;  // 1 ms per reading
    }
    counter.join();
    // Bytes delivered after the loop's last reading are still pending, and they need an elapsed
    // millisecond to be reported.
    clock.Advance(1);
    bytesSeen += meter.GetBitrate() / 8.0;
    EXPECT_DOUBLE_EQ(bytesSeen, 3.0 * kDeliveries);
}
