// The decoder protocols as one table of golden frames over all 23 types:
// for each type a press and its release, the automatic mode (111) and its
// end (211), and where the type has them a code that sends nothing and one
// that sends zeros, with the manuals' own examples among them. Each row is
// checked twice: the steps the encoder gives (line settings, separate writes
// in order, pauses), and the bytes that arrive at the far end of a
// pseudo-terminal pair through the real serial layer, with the port opened
// and closed once per command and the pauses the sender makes.
#include <gtest/gtest.h>

#include "StepNotation.h"
#include "TempFolder.h"
#include "YTProtocol.h"
#include "YTSender.h"
#include "paths/UserFolders.h"
#include "serialtest/PtyPair.h"

namespace {

using yttest::ParseSteps;

struct Row {
    int type;
    int address;
    int speed;
    int code;
    const char* steps;
};

// The address group both HN decoders put before a motion command, 50 ms
// around every step.
#define HN_MOTION(a, q)                                                                                         \
    "p50 open p50 9600/8M1 p50 9600/8M1 p50 [88] p50 9600/8S1 p50 [" a " 16 80] p50 9600/8M1 p50 [88] p50 " \
    "9600/8S1 p50 [" a " " q " 81] p50 close"
// ALEC6319: the same address group without pauses, then speed and command
// frames at 4800 baud.
#define ALEC_GROUP "9600/8M1 9600/8M1 [88] 9600/8S1 [02 16 80] 9600/8M1 [88] 4800/8N1 "

const Row kRows[] = {
    // 1: no name in the list; 80 A Q F.
    {1, 1, 50, 101, "9600/8N1 [80 01 0A 01]"},
    {1, 1, 50, 201, "9600/8N1 [80 01 0A 00]"},
    {1, 5, 50, 104, "9600/8N1 [80 05 0D 01]"},
    {1, 1, 50, 111, "9600/8N1 [00 00 00 00]"},
    {1, 1, 50, 211, "9600/8N1 [00 00 00 00]"},
    // 2 HN4201, 3 HN4203: mark parity on the group bytes, space after them.
    {2, 3, 50, 101, HN_MOTION("03", "0B")},
    {2, 3, 50, 201, HN_MOTION("03", "29")},
    {2, 3, 50, 111, "9600/8M1 [88] [03 16 80] [88] 9600/8S1 [03 19 80]"},
    {2, 3, 50, 211, "9600/8M1 [88] [03 16 80] [88] 9600/8S1 [03 18 80]"},
    {3, 3, 50, 110, HN_MOTION("03", "00")},
    {3, 3, 50, 210, HN_MOTION("03", "20")},
    {3, 3, 50, 111, "9600/8M1 [88] [03 16 80] [88] 9600/8S1 [03 13 80]"},
    {3, 3, 50, 211, "9600/8M1 [88] [03 16 80] [88] 9600/8S1 [03 0E 80]"},
    // 4 ALEC6319, address 2 (sent as 01 in the frames), speed 50.
    {4, 2, 50, 101, ALEC_GROUP "[02 01 0E 32 32 75] 4800/8N1 [02 01 01 04 00 08]"},
    {4, 2, 50, 201, ALEC_GROUP "[02 01 0E 32 32 75] 4800/8N1 [02 01 01 00 00 04]"},
    {4, 2, 300, 105, ALEC_GROUP "[02 01 0E 2C 2C 69] 4800/8N1 [02 01 01 10 00 14]"},
    {4, 2, 50, 111, "4800/8N1 [02 01 0E 32 32 75] [02 01 01 00 00 04]"},
    {4, 2, 50, 211, "4800/8N1 [02 01 0E 32 32 75] [02 01 01 01 00 05]"},
    // 5 PIH-1016: address + 7F, odd parity, releases send nothing.
    {5, 1, 50, 101, "2400/8O1 [80 00]"},
    {5, 1, 50, 201, "-"},
    {5, 64, 50, 110, "2400/8O1 [BF 06]"},
    {5, 1, 50, 111, "2400/8O1 [80 0F]"},
    {5, 1, 50, 211, "2400/8O1 [80 0E]"},
    // 6 TLAB011: letters.
    {6, 2, 50, 103, "9600/8N1 [AA 02 'L' 04]"},
    {6, 2, 50, 203, "-"},
    {6, 2, 50, 111, "9600/8N1 [AA 02 'A' 04]"},
    {6, 2, 50, 211, "9600/8N1 [AA 02 'S' 04]"},
    // 7 TK-C675: no address, even parity, speed 0 to 3.
    {7, 1, 2, 101, "9600/8E1 [83 45 03 02]"},
    {7, 1, 2, 201, "9600/8E1 [82 45 05]"},
    {7, 1, 50, 110, "9600/8E1 [83 45 0D 03]"},
    {7, 1, -5, 104, "9600/8E1 [83 45 00 00]"},
    {7, 1, 2, 105, "9600/8E1 [82 45 06]"},
    {7, 1, 2, 206, "9600/8E1 [82 45 08]"},
    {7, 1, 2, 111, "9600/8E1 [83 45 1E 00]"},
    {7, 1, 2, 211, "9600/8E1 [83 45 1E 01]"},
    // 8 RM110: checksums are constants of the command.
    {8, 1, 50, 101, "9600/8N1 [F6 47 00 01 09 01 52]"},
    {8, 1, 50, 201, "9600/8N1 [F6 48 00 01 00 01 4A]"},
    {8, 1, 50, 111, "9600/8N1 [F6 5D 00 01 01 01 60]"},
    {8, 1, 50, 211, "9600/8N1 [F6 45 00 01 00 01 47]"},
    {8, 1, 50, 107, "9600/8N1 [00 00 00 00 00 00 00]"},
    // 9 EIA: speed limited to 1..64, inverted sum.
    {9, 1, 50, 101, "9600/8N1 [A0 01 00 00 08 01 32 44 FF AF 80]"},
    {9, 1, 0, 101, "9600/8N1 [A0 01 00 00 08 01 01 44 FF AF B1]"},
    {9, 1, 100, 101, "9600/8N1 [A0 01 00 00 08 01 40 44 FF AF 72]"},
    {9, 1, 50, 201, "9600/8N1 [A0 01 00 00 00 01 01 44 FF AF B9]"},
    {9, 1, 50, 111, "9600/8N1 [A0 01 00 00 1E 32 32 44 FF AF 39]"},
    {9, 1, 50, 211, "9600/8N1 [A0 01 00 00 00 01 01 44 FF AF B9]"},
    {9, 1, 50, 109, "9600/8N1 [00 00 00 00 00 00 00 00 00 00 00]"},
    // 10 KRE302.
    {10, 1, 50, 101, "9600/8N1 [F5 AA 01 20 00 55]"},
    {10, 1, 50, 201, "9600/8N1 [F5 AA 01 20 FF 55]"},
    {10, 1, 50, 111, "9600/8N1 [F5 AA 01 20 0E 55]"},
    {10, 1, 50, 211, "9600/8N1 [F5 AA 01 20 0F 55]"},
    {10, 1, 50, 107, "9600/8N1 [00 00 00 00 00 00]"},
    // 11 PELCO-P: address - 1, exclusive or; the manual's tilt up.
    {11, 1, 50, 101, "9600/8N1 [A0 00 00 08 00 32 AF 35]"},
    {11, 1, 50, 201, "9600/8N1 [A0 00 00 00 00 32 AF 3D]"},
    {11, 5, 300, 103, "9600/8N1 [A0 04 00 04 2C 00 AF 23]"},
    {11, 1, 50, 111, "9600/8N1 [A0 00 20 00 00 00 AF 2F]"},
    {11, 1, 50, 211, "9600/8N1 [A0 00 00 00 00 00 AF 0F]"},
    // 12 PELCO-D: the manual's tilt up and its release; 111 from a new
    // processor runs the pattern.
    {12, 1, 50, 101, "2400/8N1 [FF 01 00 08 00 3F 48]"},
    {12, 1, 50, 201, "2400/8N1 [FF 01 00 00 00 00 01]"},
    {12, 1, 50, 108, "2400/8N1 [FF 01 00 80 00 00 81]"},
    {12, 1, 50, 111, "2400/8N1 [FF 01 00 23 00 00 24]"},
    {12, 1, 50, 211, "2400/8N1 [FF 01 00 00 00 00 01]"},
    // 13 SONY: the manual's pan left; zoom padded to nine bytes.
    {13, 1, 50, 103, "9600/8N1 [81 01 06 01 0A 00 01 03 FF]"},
    {13, 1, 50, 101, "9600/8N1 [81 01 06 01 00 0A 03 01 FF]"},
    {13, 1, 50, 201, "9600/8N1 [81 01 06 01 00 00 03 03 FF]"},
    {13, 1, 50, 105, "9600/8N1 [81 01 04 07 23 FF 00 00 00]"},
    {13, 1, 50, 206, "9600/8N1 [81 01 04 07 00 FF 00 00 00]"},
    {13, 1, 50, 111, "9600/8N1 [00 00 00 00 00 00 00 00 00]"},
    {13, 1, 50, 211, "9600/8N1 [00 00 00 00 00 00 00 00 00]"},
    // 14 YAAN-BOARD: both frames in one write; speed 50 is 7F.
    {14, 1, 50, 101, "4800/8N1 [02 01 01 04 00 08 02 01 0E 00 7F 90]"},
    {14, 1, 50, 201, "4800/8N1 [02 01 01 00 00 04 02 01 0E 00 00 11]"},
    {14, 1, 50, 111, "4800/8N1 [02 01 0F 30 00 42 02 01 0E 7F 00 90]"},
    {14, 1, 50, 211, "4800/8N1 [02 01 01 00 00 04 02 01 0E 00 00 11]"},
    {14, 1, 50, 109, "4800/8N1 [00 00 00 00 00 00 00 00 00 00 00 00]"},
    // 15 YAAN-BALL: separate writes, the speed frame only for pan and tilt.
    {15, 1, 50, 101, "4800/8N1 [02 01 01 04 00 08] [02 01 0E 00 7F 90]"},
    {15, 1, 50, 201, "4800/8N1 [02 01 01 00 00 04] [02 01 0E 00 00 11]"},
    {15, 1, 50, 105, "4800/8N1 [02 01 01 20 00 24]"},
    {15, 1, 50, 205, "4800/8N1 [02 01 01 00 00 04]"},
    {15, 1, 50, 111, "4800/8N1 [02 01 0F 03 00 15] [02 01 0F 01 7F 92]"},
    {15, 1, 50, 211, "4800/8N1 [02 01 01 00 00 04]"},
    {15, 1, 50, 110, "4800/8N1 [00 00 00 00 00 00]"},
    // 16 HC2030.
    {16, 1, 50, 101, "9600/8N1 [F2 01 01 00 00 00 02]"},
    {16, 1, 50, 201, "9600/8N1 [F2 01 03 00 00 00 04]"},
    {16, 1, 50, 206, "9600/8N1 [F2 01 07 00 00 00 08]"},
    {16, 1, 50, 111, "9600/8N1 [F2 01 11 00 00 00 12]"},
    {16, 1, 50, 211, "9600/8N1 [F2 01 12 00 00 00 13]"},
    // 17 VICON: address 37 is 82 15.
    {17, 37, 50, 101, "2400/8N1 [82 15 10 00 0A 00]"},
    {17, 37, 50, 201, "2400/8N1 [82 15 00 00 0A 00]"},
    {17, 1, 50, 107, "2400/8N1 [80 11 00 10 0A 00]"},
    {17, 37, 50, 111, "2400/8N1 [82 15 04 00 00 00]"},
    {17, 37, 50, 211, "2400/8N1 [82 15 00 00 0A 00]"},
    // 18 WV-CSR: 26 bytes of text; speed 90 is digit 7.
    {18, 7, 90, 101, "9600/8N1 [02 'AD07;GCF:202136A:2022770' 03]"},
    {18, 7, 90, 201, "9600/8N1 [02 'AD07;GCF:2021364:2022550' 03]"},
    {18, 64, 30, 108, "9600/8N1 [02 'AD64;GC7:202122E:2022330' 03]"},
    {18, 64, 30, 205, "9600/8N1 [02 'AD64;GC7:2021224:2022550' 03]"},
    {18, 7, 90, 111, "9600/8N1 [00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00]"},
    {18, 7, 90, 211, "9600/8N1 [00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00]"},
    // 19 PWT: speed x 239 / 100, negative as 0.
    {19, 1, 50, 101, "9600/8N1 [FA 01 00 01 77 00 73]"},
    {19, 1, 50, 201, "9600/8N1 [FA 01 00 01 00 00 FC]"},
    {19, 1, -20, 105, "9600/8N1 [FA 09 00 01 00 00 04]"},
    {19, 1, 50, 111, "9600/8N1 [80 11 04 00 00 00 00]"},
    {19, 1, 50, 211, "9600/8N1 [80 11 00 00 0A 00 00]"},
    // 20 TAC_PTZ: halt "80", lens stop "BF"; zoom runs 650 ms.
    {20, 1, 50, 101, "9600/8N1 ['*006' 01 77 00 '0098'] ['*006' 00 '000080']"},
    {20, 1, -1, 103, "9600/8N1 ['*006' 03 00 00 '0023'] ['*006' 00 '000080']"},
    {20, 1, 50, 201, "9600/8N1 ['*00750900BF']"},
    {20, 1, 50, 105, "9600/8N1 ['*00750100B7'] p650 ['*00750900BF']"},
    {20, 1, 50, 109, "9600/8N1 ['*00750100B7'] ['*00750900BF']"},
    {20, 1, 50, 107,
     "9600/8N1 ['*00750B00C8'] ['*00750900BF'] ['*00750600BC'] ['*00750600BC'] ['*00750900BF']"},
    {20, 1, 50, 111, "9600/8N1 ['*00753B00CB'] ['*00750900BF']"},
    {20, 1, 50, 211, "9600/8N1 ['*00750900BF']"},
    // 21 NES2000M.
    {21, 1, 50, 101, "9600/8N1 [7C 01 01]"},
    {21, 1, 50, 201, "9600/8N1 [7C 01 00]"},
    {21, 1, 50, 109, "9600/8N1 [7C 01 0B]"},
    {21, 1, 50, 111, "9600/8N1 [00 00 00]"},
    {21, 1, 50, 211, "9600/8N1 [00 00 00]"},
    // 22 TAC_2.0: pan carries the speed twice.
    {22, 1, 50, 103, "9600/8N1 ['*006' 03 77 00 77 00 'B1'] ['*006' 00 '000080']"},
    {22, 1, 50, 101, "9600/8N1 ['*006' 01 77 00 '0098'] ['*006' 00 '000080']"},
    {22, 1, 50, 203, "9600/8N1 ['*00750900BF']"},
    {22, 1, 50, 106, "9600/8N1 ['*00750300B9'] p650 ['*00750900BF']"},
    {22, 1, 50, 110, "9600/8N1 ['*00750300B9'] ['*00750900BF']"},
    {22, 1, 50, 108,
     "9600/8N1 ['*00750B00C8'] ['*00750900BF'] ['*00750500BB'] ['*00750500BB'] ['*00750900BF']"},
    {22, 1, 50, 111, "9600/8N1 ['*00753B00CB'] ['*00750900BF']"},
    {22, 1, 50, 211, "9600/8N1 ['*00750900BF']"},
    // 23: no name in the list; a fixed frame before every command.
    {23, 5, 50, 101, "9600/8N1 [FF 30 30 00 90 30 EF 00] [FF 30 30 00 60 30 31 EF]"},
    {23, 5, 50, 201, "9600/8N1 [FF 30 30 00 90 30 EF 00] [FF 30 30 00 60 30 30 EF]"},
    {23, 5, 50, 109, "9600/8N1 [FF 30 30 00 90 30 EF 00] [88 05 04 80 90 30 EF 00]"},
    {23, 5, 50, 111, "9600/8N1 [FF 30 30 00 90 30 EF 00] [A0 01 05 01 00 00 00 40]"},
    {23, 5, 50, 211, "9600/8N1 [FF 30 30 00 90 30 EF 00] [FF 30 30 00 A1 30 EF 00]"},
    // Not a decoder type or not a command code: nothing.
    {0, 1, 50, 101, "-"},
    {24, 1, 50, 101, "-"},
    {12, 1, 50, 100, "-"},
    {12, 1, 50, 200, "-"},
    {12, 1, 50, 212, "-"},
};

std::string RowName(const Row& r)
{
    return "type " + std::to_string(r.type) + " address " + std::to_string(r.address) + " speed " +
           std::to_string(r.speed) + " code " + std::to_string(r.code);
}

TEST(YTProtocol, EveryRowGivesItsStepsInOrder)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(RowName(row));
        CYTEncoderState state;
        const auto steps = EncodeYTCommand(row.type, row.address, row.speed, row.code, state);
        EXPECT_EQ(yttest::FormatSteps(steps), yttest::FormatSteps(ParseSteps(row.steps)));
    }
}

TEST(YTProtocol, PelcoDAutomaticModeTogglesBetweenRunPatternAndStop)
{
    CYTEncoderState state;
    const auto first = EncodeYTCommand(12, 1, 50, 111, state);
    const auto second = EncodeYTCommand(12, 1, 50, 111, state);
    const auto third = EncodeYTCommand(12, 1, 50, 111, state);
    EXPECT_EQ(yttest::FormatSteps(first), yttest::FormatSteps(ParseSteps("2400/8N1 [FF 01 00 23 00 00 24]")));
    EXPECT_EQ(yttest::FormatSteps(second), yttest::FormatSteps(ParseSteps("2400/8N1 [FF 01 00 00 00 00 01]")));
    EXPECT_EQ(first, third);
    // Its release does not touch the toggle.
    EncodeYTCommand(12, 1, 50, 211, state);
    EXPECT_EQ(EncodeYTCommand(12, 1, 50, 111, state), second);
}

TEST(YTProtocol, TheSettingsListNamesTypesTwoToTwentyTwoInOrder)
{
    const char* kNames[] = {"HN4201", "HN4203",    "ALEC6319",  "PIH-1016", "TLAB011", "TK-C675",  "RM110",
                            "EIA",    "KRE302",    "PELCO-P",   "PELCO-D",  "SONY",    "YAAN-BOARD", "YAAN-BALL",
                            "HC2030", "VICON",     "WV-CSR",    "PWT",      "TAC_PTZ", "NES2000M", "TAC_2.0"};
    ASSERT_EQ(std::size(kNames), static_cast<std::size_t>(kNamedYTTypes));
    for (int i = 0; i < kNamedYTTypes; ++i)
        EXPECT_STREQ(YTProtocolName(kFirstNamedYTType + i), kNames[i]);
    EXPECT_STREQ(YTProtocolName(1), "");
    EXPECT_STREQ(YTProtocolName(23), "");
}

// The rows again, on a pseudo-terminal pair mapped to COM2, with the
// pauses the sender makes recorded instead of waited.
class YTProtocolPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsOk());
        ASSERT_TRUE(kvserialtest::MapSerialPort(settings, 2, pty.SlavePath()));
    }

    // A new sender per command, as a new processor's.
    void Send(const Row& row)
    {
        CYTSerialSender sender(
            settings, [&](const std::string& line) { log.push_back(line); },
            [&](std::uint32_t ms) { paused += ms; });
        sender.Send(row.type, 2, row.address, row.speed, row.code);
    }

    CTempFolder folder;
    std::wstring settings = kvpath::WideFromUtf8(folder / "KVCfg.ini");
    kvserialtest::CPtyPair pty;
    std::vector<std::string> log;
    std::uint32_t paused = 0;
};

TEST_F(YTProtocolPty, EveryRowArrivesUnalteredWithOneOpenAndCloseAndItsPauses)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(RowName(row));
        const auto expected = ParseSteps(row.steps);
        pty.TakeOpenCount();
        paused = 0;
        Send(row);
        const auto bytes = yttest::WrittenBytes(expected);
        EXPECT_EQ(pty.Read(bytes.size()), bytes);
        EXPECT_TRUE(pty.ReadQuiet(5).empty());
        const auto count = pty.TakeOpenCount();
        const int once = expected.empty() ? 0 : 1;
        EXPECT_EQ(count.opens, once);
        EXPECT_EQ(count.closes, once);
        EXPECT_EQ(paused, yttest::PausedMs(expected));
    }
    EXPECT_TRUE(log.empty()) << (log.empty() ? "" : log.front());
}

TEST_F(YTProtocolPty, APortThatCannotBeOpenedIsLoggedOnceUntilItWorksAgain)
{
    ASSERT_TRUE(kvserialtest::MapSerialPort(settings, 2, folder / "gone"));
    CYTSerialSender sender(settings, [&](const std::string& line) { log.push_back(line); }, nullptr);
    sender.Send(12, 2, 1, 50, 101);
    sender.Send(12, 2, 1, 50, 201);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("COM2"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(folder / "gone"), std::string::npos) << log[0];
    EXPECT_TRUE(pty.ReadQuiet(5).empty());

    ASSERT_TRUE(kvserialtest::MapSerialPort(settings, 2, pty.SlavePath()));
    sender.Send(12, 2, 1, 50, 101);
    EXPECT_EQ(pty.Read(7).size(), 7u);
    ASSERT_TRUE(kvserialtest::MapSerialPort(settings, 2, folder / "gone"));
    sender.Send(12, 2, 1, 50, 201);
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace
