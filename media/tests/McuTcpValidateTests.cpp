// The first frame of every TCP media connection and its answer, written as
// the tables give them; the reader at the data lengths around each form; the
// connecting side's check of the answer.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "media/McuTcpValidate.h"
#include "TestBytes.h"

namespace {

// The four bytes all differ, so a value written in the wrong byte order or at the wrong offset
// shows up in the expected hex.
constexpr std::uint32_t kChannel = 0x11223344;
constexpr std::uint32_t kUser = 0x0A0B0C0D;
// Three addresses go out in this order, followed by the port: c0a80001, 0a000002, 7f000001, then
// 1f90, which is 8080.
const McuSourceRelay kSource{{0xC0A80001, 0x0A000002, 0x7F000001}, 0x1F90};

// The hex holds a whole frame: a 4-byte type, a 4-byte length and the data. The length counts the
// data alone: 00000016 is 22, made of channel 4, three addresses 12, port 2 and user 4.
struct FirstFrameCase {
    std::uint32_t type;
    bool viaRelay;
    const char* hex;
    const char* note;
};

void PrintTo(const FirstFrameCase& c, std::ostream* os) { *os << c.note; }

// channel 11223344; source relay c0a80001 0a000002 7f000001 port 1f90;
// user 0a0b0c0d.
const FirstFrameCase kFirstFrames[] = {
    {2, false, "00000002 00000004 11223344", "audio sender, 4"},
    {3, true, "00000003 00000016 11223344 c0a80001 0a000002 7f000001 1f90 0a0b0c0d", "audio receiver, 22"},
    {7, false, "00000007 00000004 11223344", "video sender, 4"},
    {8, true, "00000008 00000016 11223344 c0a80001 0a000002 7f000001 1f90 0a0b0c0d", "video receiver, 22"},
    {9, false, "00000009 00000004 11223344", "whiteboard client to a peer's local relay, 4"},
    {9, true, "00000009 00000012 11223344 c0a80001 0a000002 7f000001 1f90", "whiteboard client to a platform relay, 18"},
    {10, false, "0000000a 00000004 11223344", "desktop sender, 4"},
    {11, false, "0000000b 00000004 11223344", "desktop receiver to a peer's local relay, 4"},
    {11, true, "0000000b 00000012 11223344 c0a80001 0a000002 7f000001 1f90", "desktop receiver to a platform relay, 18"},
    {12, false, "0000000c 00000004 11223344", "file sender, 4"},
    {13, false, "0000000d 00000004 11223344", "file receiver to a peer's local relay, 4"},
    {13, true, "0000000d 00000010 11223344 c0a80001 0a000002 7f000001", "file receiver to a platform relay: no port, 16"},
};

// Source and user are filled in for every case, even where the form has no room for them. The
// writer must therefore choose the fields from type and viaRelay: type 13 through a relay leaves
// out the port and the user and ends at 16 bytes.
McuTcpValidate Fields(const FirstFrameCase& c)
{
    McuTcpValidate v;
    v.type = c.type;
    v.channel = kChannel;
    v.viaRelay = c.viaRelay;
    v.source = kSource;
    v.userId = kUser;
    return v;
}

class TcpFirstFrame : public ::testing::TestWithParam<FirstFrameCase> {};

TEST_P(TcpFirstFrame, WrittenAsTheTableSays)
{
    const FirstFrameCase& c = GetParam();
    // The table spaces its hex for reading; going through FromHex and Hex brings it to the
    // unspaced form the writer's bytes are printed in.
    EXPECT_EQ(Hex(WriteMcuTcpValidate(Fields(c))), Hex(FromHex(c.hex))) << c.note;
}

TEST_P(TcpFirstFrame, ReadBackAtItsLengthOnly)
{
    const FirstFrameCase& c = GetParam();
    const std::string bytes = FromHex(c.hex);
    // The reader takes the type and the data separately, so the head is cut off first.
    const std::string data = bytes.substr(kMcuTcpHeadLength);
    const int n = static_cast<int>(data.size());
    McuTcpValidate v;
    ASSERT_EQ(ReadMcuTcpValidate(c.type, data.data(), n, v), EMcuTcpRead::Ok) << c.note;
    EXPECT_EQ(v.channel, kChannel);
    // No byte of the frame carries viaRelay. The reader has to tell it from the type and the
    // length: type 9 with 4 bytes gives false, with 18 bytes true.
    EXPECT_EQ(v.viaRelay, c.viaRelay);
    // Writing the parsed value again also covers the source and user id, which are not compared
    // field by field.
    EXPECT_EQ(WriteMcuTcpValidate(v), bytes);
    // The extra byte really exists, so a length of n + 1 stays inside the buffer. The forms are 4,
    // 16, 18 or 22 bytes long, so one byte more or less never lands on another valid form.
    const std::string longer = data + "x";
    EXPECT_EQ(ReadMcuTcpValidate(c.type, longer.data(), n + 1, v), EMcuTcpRead::WrongLength) << c.note;
    EXPECT_EQ(ReadMcuTcpValidate(c.type, data.data(), n - 1, v), EMcuTcpRead::WrongLength) << c.note;
}

INSTANTIATE_TEST_SUITE_P(EveryType, TcpFirstFrame, ::testing::ValuesIn(kFirstFrames),
                         [](const ::testing::TestParamInfo<FirstFrameCase>& info) {
                             // Test names must be unique within the suite; types 9, 11 and 13
                             // occur twice, and the suffix keeps their two forms apart.
                             return "Type" + std::to_string(info.param.type) + (info.param.viaRelay ? "ViaRelay" : "");
                         });

TEST(TcpFirstFrameReader, UnknownTypesAreRefused)
{
    const std::string data = FromHex("11223344");
    McuTcpValidate v;
    // Four bytes is a valid length for several known types, so the type alone can cause the
    // refusal. The values lie below, between and above the known ones.
    for (std::uint32_t type : {0u, 1u, 4u, 5u, 6u, 14u, 0xFFFFFFFFu})
        EXPECT_EQ(ReadMcuTcpValidate(type, data.data(), 4, v), EMcuTcpRead::UnknownType) << type;
    EXPECT_TRUE(WriteMcuTcpValidate(McuTcpValidate{}).empty());
}

TEST(TcpAnswer, WrittenAsTheTableSays)
{
    // A type 3 answer carries the channel and a second id, so its length is 8; the two answers
    // below carry one value and have length 4.
    EXPECT_EQ(Hex(WriteMcuTcpAnswer({3, kChannel, 0x55667788})), "000000030000000811223344" "55667788");
    EXPECT_EQ(Hex(WriteMcuTcpAnswer({11, kChannel, 0})), "0000000b0000000411223344");
    EXPECT_EQ(Hex(WriteMcuTcpAnswer({10, 0x99AABBCC, 0})), "0000000a0000000499aabbcc");
}

// ownType is what the connecting side sent and answerType is what came back; sameType says whether
// the check insists that the two agree.
struct AnswerCase {
    std::uint32_t ownType;
    std::uint32_t answerType;
    const char* dataHex;
    bool sameType;
    bool accepted;
    const char* note;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.note; }

// The two rows with own type 8 and answer type 3 differ only in sameType, and so does their
// result. In the type 10 row the value is not the channel 11223344 and still passes, because that
// answer brings an id.
const AnswerCase kAnswers[] = {
    {3, 3, "11223344 55667788", false, true, "receiver: channel and sink id"},
    {8, 8, "11223344 55667788", true, true, "video receiver through the framed connector"},
    {8, 3, "11223344 55667788", true, false, "the framed connector wants its own type back"},
    {8, 3, "11223344 55667788", false, true, "other connectors do not look at the type"},
    {3, 3, "11223344", false, false, "receiver answer of 4 bytes"},
    {3, 3, "99999999 55667788", false, false, "another channel"},
    {11, 11, "11223344", false, true, "desktop receiver"},
    {11, 11, "11223344 55667788", false, false, "8 bytes where 4 are due"},
    {9, 9, "11223345", false, false, "whiteboard client: another channel"},
    {2, 2, "11223344", false, true, "audio sender: its channel"},
    {10, 10, "99aabbcc", false, true, "desktop sender: the sender id"},
    {12, 12, "00000000", false, false, "file sender: 0 refuses"},
};

class TcpAnswerCheck : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TcpAnswerCheck, AsTheConnectingSideChecksIt)
{
    const AnswerCase& c = GetParam();
    McuTcpValidate own;
    own.type = c.ownType;
    own.channel = kChannel;
    const std::string data = FromHex(c.dataHex);
    McuTcpAnswer answer;
    EXPECT_EQ(CheckMcuTcpAnswer(own, c.answerType, data.data(), static_cast<int>(data.size()), c.sameType, answer),
              c.accepted)
        << c.note;
}

INSTANTIATE_TEST_SUITE_P(Cases, TcpAnswerCheck, ::testing::ValuesIn(kAnswers));

}  // namespace
