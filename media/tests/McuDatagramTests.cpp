// Every row of the relay datagram tables, written as the bytes the tables
// give (not as the writer makes them), read back at its length and around it;
// the reader's verdict on what no row describes; the probes and the NAT
// datagrams.
#include <gtest/gtest.h>

#include <set>
#include <ostream>
#include <string>
#include <utility>

#include "media/McuDatagram.h"
#include "TestBytes.h"

namespace {

// The field values every row is written with; a row uses those of its fields.
constexpr std::uint32_t kId1 = 0x11223344;
// The sixteen bytes of the three ids and the user id all differ, so swapped fields or a reversed
// byte order change the hex that is compared.
constexpr std::uint32_t kId2 = 0x55667788;
constexpr std::uint32_t kId3 = 0x99AABBCC;
constexpr std::uint32_t kUser = 0x0A0B0C0D;
// Three addresses, then a port whose two bytes differ. Rows in platform-relay form carry the
// addresses; the file connect leaves the port out.
const McuSourceRelay kSource{{0xC0A80001, 0x0A000002, 0x7F000001}, 0x1F90};
// Built from a C string, which works because neither byte is zero: size() is 2. Datagrams filled
// by Fields() point into this string, so it has to outlive them.
const std::string kPayload = "\xAB\xCD";

// One expected datagram. The type and command pair is the key into the codec's table; a connect
// command appears twice, once in each form.
struct RowCase {
    std::uint8_t type;
    std::uint8_t command;
    // No byte of the datagram carries this flag. The two forms share type and command and differ
    // in what follows the ids, so an audio connect is 14 bytes in one form and 28 in the other.
    bool viaRelay;  // connect rows: the platform-relay form
    const char* hex;
    const char* note;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RowCase. Without it a failing case is printed as raw object bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.note; }

// ids: A 11223344, B 55667788, C 99aabbcc; user 0a0b0c0d; source relay
// c0a80001 0a000002 7f000001 port 1f90; payload abcd.
const RowCase kRows[] = {
    {0, 0, false, "00 00 11223344 55667788 0a0b0c0d", "audio connect to a local relay, 14"},
    {0, 0, true, "00 00 11223344 55667788 c0a80001 0a000002 7f000001 1f90 0a0b0c0d",
     "audio connect to a platform relay, 28"},
    {0, 1, false, "00 01 11223344 55667788", "audio connect answer"},
    {0, 2, false, "00 02 11223344 55667788 abcd", "audio data from a sink"},
    {0, 4, false, "00 04 11223344", "audio enable"},
    {0, 5, false, "00 05 11223344 55667788", "audio enable answer"},
    {0, 6, false, "00 06 11223344", "audio disable"},
    {0, 7, false, "00 07 11223344 55667788", "audio disable answer"},
    {0, 8, false, "00 08 11223344", "audio disconnect"},
    {0, 18, false, "00 12 11223344 55667788", "audio register: channel, token"},
    {0, 19, false, "00 13 11223344 55667788 99aabbcc", "audio register answer: token, sender id, unread"},
    {0, 20, false, "00 14 11223344 55667788", "audio enable from the relay: token, value"},
    {0, 21, false, "00 15 11223344", "audio sender enable answer"},
    {0, 22, false, "00 16 11223344", "audio disable from the relay"},
    {0, 23, false, "00 17 11223344", "audio sender disable answer"},
    {0, 24, false, "00 18 11223344", "audio sender disconnect"},
    {0, 25, false, "00 19 11223344 abcd", "audio data from a sender"},
    {1, 9, false, "01 09 11223344 55667788 0a0b0c0d", "video connect to a local relay"},
    {1, 9, true, "01 09 11223344 55667788 c0a80001 0a000002 7f000001 1f90 0a0b0c0d",
     "video connect to a platform relay"},
    {1, 10, false, "01 0a 11223344 55667788", "video connect answer"},
    {1, 11, false, "01 0b 11223344", "video enable"},
    {1, 12, false, "01 0c 11223344 55667788", "video enable answer"},
    {1, 13, false, "01 0d 11223344", "video disable"},
    {1, 14, false, "01 0e 11223344 55667788", "video disable answer"},
    {1, 15, false, "01 0f 11223344 55667788 abcd", "video session packet to a receiver"},
    {1, 16, false, "01 10 11223344 abcd", "video session packet from a receiver"},
    {1, 17, false, "01 11 11223344", "video disconnect"},
    {1, 27, false, "01 1b 11223344 55667788", "video register"},
    {1, 28, false, "01 1c 11223344 55667788 99aabbcc", "video register answer"},
    {1, 29, false, "01 1d 11223344 55667788", "video enable from the relay"},
    {1, 30, false, "01 1e 11223344", "video sender enable answer"},
    {1, 31, false, "01 1f 11223344", "video disable from the relay"},
    {1, 32, false, "01 20 11223344", "video sender disable answer"},
    {1, 33, false, "01 21 11223344 abcd", "video session packet from a sender"},
    {1, 34, false, "01 22 11223344 abcd", "video session packet to a sender"},
    {1, 35, false, "01 23 11223344", "video sender disconnect"},
    {4, 36, false, "04 24 11223344 55667788", "whiteboard connect to a local relay, 10"},
    {4, 36, true, "04 24 11223344 55667788 c0a80001 0a000002 7f000001 1f90", "whiteboard connect to a platform relay, 24"},
    {4, 37, false, "04 25 11223344 55667788", "whiteboard connect answer"},
    {4, 38, false, "04 26 11223344", "whiteboard disconnect"},
    {4, 39, false, "04 27 11223344", "whiteboard keep-alive"},
    {4, 40, false, "04 28 11223344 55667788", "whiteboard keep-alive answer"},
    {4, 41, false, "04 29 11223344 abcd", "whiteboard session packet from a client"},
    {4, 42, false, "04 2a 11223344 55667788 abcd", "whiteboard session packet to a client"},
    {5, 43, false, "05 2b 11223344 55667788", "desktop connect to a local relay"},
    {5, 43, true, "05 2b 11223344 55667788 c0a80001 0a000002 7f000001 1f90", "desktop connect to a platform relay, 24"},
    {5, 44, false, "05 2c 11223344 55667788", "desktop connect answer"},
    {5, 45, false, "05 2d 11223344", "desktop keep-alive"},
    {5, 46, false, "05 2e 11223344 55667788", "desktop keep-alive answer"},
    {5, 47, false, "05 2f 11223344 55667788 abcd", "desktop session packet to a receiver"},
    {5, 48, false, "05 30 11223344 abcd", "desktop session packet from a receiver"},
    {5, 49, false, "05 31 11223344", "desktop disconnect"},
    {5, 50, false, "05 32 11223344 55667788", "desktop register"},
    {5, 51, false, "05 33 11223344 55667788 99aabbcc", "desktop register answer"},
    {5, 52, false, "05 34 11223344 abcd", "desktop session packet from a sender"},
    {5, 53, false, "05 35 11223344 abcd", "desktop session packet to a sender"},
    {5, 54, false, "05 36 11223344", "desktop keep-alive from the relay"},
    {5, 55, false, "05 37 11223344", "desktop sender keep-alive answer"},
    {5, 56, false, "05 38 11223344", "desktop sender disconnect"},
    {6, 57, false, "06 39 11223344 55667788", "file connect to a local relay"},
    {6, 57, true, "06 39 11223344 55667788 c0a80001 0a000002 7f000001", "file connect to a platform relay: no port, 22"},
    {6, 58, false, "06 3a 11223344 55667788", "file connect answer"},
    {6, 59, false, "06 3b 11223344", "file keep-alive"},
    {6, 60, false, "06 3c 11223344 55667788", "file keep-alive answer"},
    {6, 61, false, "06 3d 11223344 55667788 abcd", "file session packet to a receiver"},
    {6, 62, false, "06 3e 11223344 abcd", "file session packet from a receiver"},
    {6, 63, false, "06 3f 11223344", "file disconnect"},
    {6, 64, false, "06 40 11223344 55667788", "file register"},
    {6, 65, false, "06 41 11223344 55667788 99aabbcc", "file register answer"},
    {6, 66, false, "06 42 11223344 abcd", "file session packet from a sender"},
    {6, 67, false, "06 43 11223344 abcd", "file session packet to a sender"},
    {6, 68, false, "06 44 11223344", "file keep-alive from the relay"},
    {6, 69, false, "06 45 11223344", "file sender keep-alive answer"},
    {6, 70, false, "06 46 11223344", "file sender disconnect"},
};

// Sets every field whatever the row's shape, so the writer itself has to pick the ones the row
// carries. An audio enable gets a second id, a user id and a payload here, yet must come out as
// six bytes.
McuDatagram Fields(const RowCase& row)
{
    McuDatagram d;
    d.type = row.type;
    d.command = row.command;
    d.id1 = kId1;
    d.id2 = kId2;
    d.id3 = kId3;
    d.viaRelay = row.viaRelay;
    // Filled in for the local form too: with viaRelay false these addresses must not reach the
    // output.
    d.source = kSource;
    d.userId = kUser;
    d.payload = kPayload.data();
    d.payloadLen = static_cast<int>(kPayload.size());
    return d;
}

// True for the two shapes of open length. The other shapes have a fixed length, which decides how
// AcceptedOnlyAtItsLength probes a row.
bool HasPayload(const McuRow& row) { return row.shape == EMcuShape::Id1Data || row.shape == EMcuShape::Id2Data; }

// Holds no state; it only ties the TEST_P bodies below to the row parameter, so each body runs
// once for each entry of kRows.
class RelayDatagramRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(RelayDatagramRow, WrittenAsTheTableSays)
{
    const RowCase& row = GetParam();
    // The table's hex has spaces and Hex() gives none, so the expected text goes through FromHex()
    // and back to compare digits only.
    EXPECT_EQ(Hex(McuDatagramBytes(Fields(row))), Hex(FromHex(row.hex))) << row.note;
}

TEST_P(RelayDatagramRow, ReadBackWithItsFields)
{
    const RowCase& row = GetParam();
    const std::string bytes = FromHex(row.hex);
    McuDatagram d;
    // ASSERT rather than EXPECT: after a refusal the fields of d mean nothing, and the checks
    // below would only add noise.
    ASSERT_EQ(ReadMcuDatagram(bytes.data(), static_cast<int>(bytes.size()), d), EMcuRead::Ok) << row.note;
    EXPECT_EQ(d.type, row.type);
    EXPECT_EQ(d.command, row.command);
    EXPECT_EQ(d.id1, kId1);
    // The codec's own row says which fields this datagram carries; only those are compared with
    // the constants.
    const McuRow& shape = *FindMcuRow(row.type, row.command);
    // The two shapes named here stop at one id, so there is no second id to compare.
    if (shape.shape != EMcuShape::Id1 && shape.shape != EMcuShape::Id1Data) {
        EXPECT_EQ(d.id2, kId2);
    }
    if (shape.shape == EMcuShape::Id3) {
        EXPECT_EQ(d.id3, kId3);
    }
    if (shape.shape == EMcuShape::Connect) {
        EXPECT_EQ(d.viaRelay, row.viaRelay);
        // Audio and video connects end with a user id; whiteboard, desktop and file connects do
        // not, and there the reader must leave 0.
        EXPECT_EQ(d.userId, shape.userId ? kUser : 0u);
        if (row.viaRelay) {
            EXPECT_EQ(d.source.ip, kSource.ip);
            // The file connect through a platform relay is 22 bytes, 2 + 8 + 12, with no room for
            // a port, so 0 is expected. The whiteboard form adds two port bytes and is 24.
            EXPECT_EQ(d.source.port, shape.sourcePort ? kSource.port : 0);
        }
    }
    if (HasPayload(shape)) {
        // Built from pointer and length because the payload is counted, not zero-terminated.
        EXPECT_EQ(std::string(d.payload, static_cast<std::size_t>(d.payloadLen)), kPayload);
    }
    // Read and written again, the same bytes.
    EXPECT_EQ(McuDatagramBytes(d), bytes);
}

// Tries each row one byte short, at its exact length and beyond it. Fixed rows must refuse the
// longer datagram, while payload rows must take the extra bytes as payload.
TEST_P(RelayDatagramRow, AcceptedOnlyAtItsLength)
{
    const RowCase& row = GetParam();
    const std::string bytes = FromHex(row.hex);
    const McuRow& shape = *FindMcuRow(row.type, row.command);
    McuDatagram d;
    // Offers the first len bytes of the row as a whole datagram. It captures d by reference, so
    // payloadLen can be checked after a call.
    auto verdict = [&](std::size_t len) { return ReadMcuDatagram(bytes.data(), static_cast<int>(len), d); };
    if (HasPayload(shape)) {
        // The minimum: two ids with an empty payload, one id with one byte.
        const std::size_t minimum = shape.shape == EMcuShape::Id2Data ? 10 : 7;
        EXPECT_EQ(verdict(minimum - 1), EMcuRead::WrongLength) << row.note;
        ASSERT_EQ(verdict(minimum), EMcuRead::Ok) << row.note;
        EXPECT_EQ(d.payloadLen, shape.shape == EMcuShape::Id2Data ? 0 : 1);
        // The reader sets no upper limit at this size: two payload bytes plus 1000 must give a
        // payloadLen of 1002.
        std::string longer = bytes + std::string(1000, 'x');
        EXPECT_EQ(ReadMcuDatagram(longer.data(), static_cast<int>(longer.size()), d), EMcuRead::Ok);
        EXPECT_EQ(d.payloadLen, static_cast<int>(kPayload.size()) + 1000);
    } else {
        // For a connect this also shows that lengths between its two forms are refused: 13 and 15
        // around the 14-byte audio form, 27 and 29 around the 28-byte one.
        EXPECT_EQ(verdict(bytes.size() - 1), EMcuRead::WrongLength) << row.note;
        EXPECT_EQ(verdict(bytes.size()), EMcuRead::Ok) << row.note;
        std::string longer = bytes + "x";
        EXPECT_EQ(ReadMcuDatagram(longer.data(), static_cast<int>(longer.size()), d), EMcuRead::WrongLength)
            << row.note;
    }
}

// Test names must be unique and free of spaces and punctuation, so they are built from the numbers
// and not from the note. The suffix separates the two forms of a connect, as in Type0Command0 and
// Type0Command0ViaRelay.
INSTANTIATE_TEST_SUITE_P(EveryRow, RelayDatagramRow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RowCase>& info) {
                             return "Type" + std::to_string(info.param.type) + "Command" +
                                    std::to_string(info.param.command) + (info.param.viaRelay ? "ViaRelay" : "");
                         });

// Guards the tests above against a row added to the codec but not to kRows, which would otherwise
// go untested without notice.
TEST(RelayDatagramTable, EveryRowOfTheCodecIsInTheTableAbove)
{
    // A set, because each connect command is listed twice in kRows and must count once against the
    // codec's single row.
    std::set<std::pair<int, int>> listed;
    for (const RowCase& row : kRows)
        listed.insert({row.type, row.command});
    // The int{} in the message makes the values print as numbers, since a byte-sized integer would
    // be streamed as a character.
    for (const McuRow& row : McuRows())
        EXPECT_TRUE(listed.count({row.type, row.command})) << int{row.type} << "/" << int{row.command};
    // The other direction: with every codec row found in the set, equal sizes mean the set holds
    // no pair unknown to the codec.
    EXPECT_EQ(listed.size(), McuRows().size());
}

struct VerdictCase {
    const char* hex;
    EMcuRead verdict;
    const char* note;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.note; }

// The cases also fix the order of the checks. A lone 08 is an unknown type and not a short
// datagram, so the type is judged before the length; an audio datagram with command 9 is refused
// for its command although its 14 bytes would suit a video connect.
const VerdictCase kVerdicts[] = {
    {"", EMcuRead::Empty, "empty"},
    {"08", EMcuRead::UnknownType, "media type 8"},
    {"ff 00 11223344", EMcuRead::UnknownType, "media type 255"},
    {"02 0d0c0b0a", EMcuRead::NotMedia, "a probe"},
    {"07", EMcuRead::NotMedia, "a NAT query"},
    {"00", EMcuRead::Short, "one byte"},
    {"01 0b", EMcuRead::Short, "two bytes"},
    {"00 03 11223344", EMcuRead::UnknownCommand, "audio has no command 3"},
    {"00 09 11223344 55667788 0a0b0c0d", EMcuRead::UnknownCommand, "a video command under audio"},
    {"04 2b 11223344 55667788", EMcuRead::UnknownCommand, "a desktop command under whiteboard"},
    {"06 47 11223344", EMcuRead::UnknownCommand, "file has no command 71"},
    {"00 00 11223344 55667788 0a0b0c", EMcuRead::WrongLength, "audio connect of 13 bytes"},
    {"00 00 11223344 55667788 0a0b0c0d 00", EMcuRead::WrongLength, "audio connect of 15 bytes"},
    {"06 39 11223344 55667788 c0a80001 0a000002 7f000001 1f90", EMcuRead::WrongLength,
     "a file connect with a port, 24"},
};

class RelayDatagramVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(RelayDatagramVerdict, RefusedForItsCause)
{
    const VerdictCase& c = GetParam();
    const std::string bytes = FromHex(c.hex);
    McuDatagram d;
    // A marker the reader must not touch. If it stored ids before checking the length, the 13-byte
    // audio connect would leave 0x11223344 here.
    d.id1 = 99;
    EXPECT_EQ(ReadMcuDatagram(bytes.data(), static_cast<int>(bytes.size()), d), c.verdict) << c.note;
    // A refused datagram leaves the output as it was.
    EXPECT_EQ(d.id1, 99u);
}

// No name generator, so the cases are numbered by their position in kVerdicts; inserting one in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, RelayDatagramVerdict, ::testing::ValuesIn(kVerdicts));

TEST(RelayDatagramBody, ThePartsReadTheDatagramWithoutItsTypeByte)
{
    const std::string bytes = FromHex("01 0f 11223344 55667788 abcd");
    McuDatagram d;
    // The type comes as an argument, so the pointer moves past the type byte and the length drops
    // by one with it: 11 of the 12 bytes, starting at the command.
    ASSERT_EQ(ReadMcuBody(MCU_MEDIA_VIDEO, bytes.data() + 1, static_cast<int>(bytes.size()) - 1, d), EMcuRead::Ok);
    EXPECT_EQ(d.command, MCU_VIDEO_SINK_DATA);
    EXPECT_EQ(d.id2, kId2);
    // One byte is the command alone, the same verdict as for a two-byte datagram with its type.
    EXPECT_EQ(ReadMcuBody(MCU_MEDIA_VIDEO, bytes.data() + 1, 1, d), EMcuRead::Short);
    // The type argument is still judged, although the caller has already taken that byte off.
    EXPECT_EQ(ReadMcuBody(MCU_MEDIA_PROBE, bytes.data() + 1, 4, d), EMcuRead::NotMedia);
    EXPECT_EQ(ReadMcuBody(8, bytes.data() + 1, 4, d), EMcuRead::UnknownType);
}

TEST(RelayDatagramWriter, RefusesWhatNoRowDescribes)
{
    McuDatagram d;
    d.type = MCU_MEDIA_AUDIO;
    d.command = 3;
    // A length of 0 is how the writer says that it cannot write the datagram; McuDatagramBytes()
    // then gives an empty string.
    EXPECT_EQ(McuDatagramLength(d), 0);
    EXPECT_TRUE(McuDatagramBytes(d).empty());
    // A one-id payload row needs at least one payload byte.
    d.command = MCU_AUDIO_SENDER_DATA;
    EXPECT_EQ(McuDatagramLength(d), 0);
    d.payload = "x";
    d.payloadLen = 1;
    // Type, command, four id bytes and one payload byte.
    EXPECT_EQ(McuDatagramLength(d), 7);
    // One byte less than the datagram needs, so the write must be refused and return 0 instead of
    // a truncated length.
    char small[6];
    EXPECT_EQ(WriteMcuDatagram(d, small, sizeof small), 0);
}

TEST(PeerToPeerDatagrams, TheProbesUserIdIsLittleEndianWhereAConnectsIsBigEndian)
{
    // The flag picks the type byte, 02 for a probe and 03 for its answer. The user id 0x0A0B0C0D
    // follows lowest byte first.
    EXPECT_EQ(Hex(WriteMcuProbe(false, kUser)), "020d0c0b0a");
    EXPECT_EQ(Hex(WriteMcuProbe(true, kUser)), "030d0c0b0a");
    // The connect of a peer-to-peer receiver carries the same user id most
    // significant byte first.
    McuDatagram connect;
    connect.type = MCU_MEDIA_AUDIO;
    connect.command = MCU_AUDIO_CONNECT;
    connect.userId = kUser;
    // Skips type, command and two ids, 2 + 4 + 4 = 10 bytes, which leaves just the user id of the
    // local form.
    EXPECT_EQ(Hex(McuDatagramBytes(connect).substr(10)), "0a0b0c0d");

    const std::string probe = FromHex("02 0d0c0b0a");
    // Starts as true so that the false expected below has to come from the reader; the reply must
    // then turn it back.
    bool answer = true;
    std::uint32_t user = 0;
    ASSERT_TRUE(ReadMcuProbe(probe.data(), 5, answer, user));
    EXPECT_FALSE(answer);
    EXPECT_EQ(user, kUser);
    const std::string reply = FromHex("03 0d0c0b0a");
    ASSERT_TRUE(ReadMcuProbe(reply.data(), 5, answer, user));
    EXPECT_TRUE(answer);
    // A probe is exactly five bytes: six and four are both refused.
    const std::string six = probe + "x";
    EXPECT_FALSE(ReadMcuProbe(six.data(), 6, answer, user));
    EXPECT_FALSE(ReadMcuProbe(probe.data(), 4, answer, user));
    // The right length with an audio type byte, so only the type can cause the refusal.
    const std::string audio = FromHex("00 0d0c0b0a");
    EXPECT_FALSE(ReadMcuProbe(audio.data(), 5, answer, user));
}

TEST(PeerToPeerDatagrams, NatQueryAndAnswer)
{
    // Query and answer share the type byte 07 and differ in length: one byte against seven, with
    // address and port most significant byte first.
    EXPECT_EQ(Hex(WriteMcuNatQuery()), "07");
    EXPECT_EQ(Hex(WriteMcuNatAnswer(0xC0A80001, 0x1F90)), "07c0a800011f90");
    const std::string answer = FromHex("07 c0a80001 1f90");
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    // The body starts after the type byte and must hold four address and two port bytes, so five
    // are refused and six accepted.
    EXPECT_FALSE(ReadMcuNatAnswerBody(answer.data() + 1, 5, ip, port));
    ASSERT_TRUE(ReadMcuNatAnswerBody(answer.data() + 1, 6, ip, port));
    EXPECT_EQ(ip, 0xC0A80001u);
    EXPECT_EQ(port, 0x1F90);
}

}  // namespace
