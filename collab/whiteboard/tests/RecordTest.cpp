// Shape records and command blocks against bytes written by hand from the
// record and command tables.
#include <gtest/gtest.h>

#include <fstream>

#include "ShapeObj.h"
#include "WBBytes.h"
#include "WBPacking.h"
#include "WBTestSupport.h"
#include "base/TextConv.h"

namespace {
// The font block is 92 bytes: 28 in the first row, 12 in the second and 52 zero bytes, each
// written as two digits. The text cases rely on that size: id, colour and rectangle take 24 bytes,
// the font 92 and the text count 4, so an empty text body is 120 bytes.
const std::string kDefaultFont =
    "F3FFFFFF 00000000 00000000 00000000 90010000 00000001 00000000"
    "54006100 68006F00 6D006100" +
    std::string(52 * 2, '0');

std::vector<std::uint8_t> Serialized(CShapeObj& s)
{
    std::vector<std::uint8_t> out;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one. After a failure the caller goes on to compare
    // whatever was written.
    EXPECT_TRUE(s.Serialize(out));
    return out;
}

// A record is a kind word, a length word and a body that starts with the id. The length leaves out
// those first 8 bytes, and words are little-endian, so id 0x01020304 appears as 04030201.
TEST(ShapeRecord, EachKindWritesItsTable)
{
    CLineObj line;
    line.kind = kShapeLine;
    line.id = 0x01020304;
    line.color = 0xFF;
    line.penWidth = 2;
    // Right and bottom are smaller than left and top on purpose: the record must hold the four
    // values as given, not sorted.
    line.rect = {30, 40, 10, 20};
    EXPECT_EQ(Serialized(line),
              Hex("03000000 1C000000 04030201 FF000000 02000000 1E000000 28000000 0A000000 14000000"));

    // These four kinds share the line's 28-byte body. Colour and pen width are left unset, so the
    // expected bytes also pin their defaults, 0 and 1. Prefixing "0" makes a valid byte only while
    // the kind is a single digit.
    for (int kind : {4, 5, 6, 7}) {
        CLineObj fig;
        fig.kind = kind;
        fig.id = 7;
        fig.rect = {1, 2, 3, 4};
        EXPECT_EQ(Serialized(fig), Hex("0" + std::to_string(kind) +
                                       "000000 1C000000 07000000 00000000 01000000 01000000 02000000 03000000 "
                                       "04000000"))
            << kind;
    }

    CPenObj pen;
    pen.kind = kShapePen;
    pen.id = 0x11;
    pen.color = 0x00FF00;
    pen.penWidth = 3;
    pen.rect = {1, 2, 5, 6};
    // Each point adds 8 bytes after the 4-byte count: 28 + 4 + 2 * 8 = 48, the 0x30 in the length
    // word.
    pen.points = {{1, 2}, {5, 6}};
    EXPECT_EQ(Serialized(pen), Hex("01000000 30000000 11000000 00FF0000 03000000 01000000 02000000 05000000 06000000 "
                                   "02000000 01000000 02000000 05000000 06000000"));

    CPenObj marker;
    marker.kind = kShapeMarker;
    marker.id = 0x12;
    marker.penWidth = 18;
    // Without points the count is still written as zero, so the length is 28 + 4 = 32, or 0x20.
    EXPECT_EQ(Serialized(marker), Hex("02000000 20000000 12000000 00000000 12000000 00000000 00000000 00000000 "
                                      "00000000 00000000"));

    CTextObj text;
    text.kind = kShapeText;
    text.id = 8;
    text.color = 0x123456;
    text.rect = {10, 20, 60, 40};
    text.text = L"ab";
    // The length is the empty body's 120 plus two text bytes, 0x7A.
    EXPECT_EQ(Serialized(text), Hex("08000000 7A000000 08000000 56341200 0A000000 14000000 3C000000 28000000" +
                                    kDefaultFont + "02000000 6162"));
}

TEST(ShapeRecord, TextIsStoredInTheAnsiCodePage)
{
    CTextObj text;
    text.kind = kShapeText;
    text.id = 1;
    text.text = L"白板";
    const std::vector<std::uint8_t> rec = Serialized(text);
    // This must hold before the iterator below is moved 124 bytes in: 8 for kind and length, then
    // 116 for the fields ahead of the text count.
    ASSERT_EQ(rec.size(), 128u + 4);
    // The count is in bytes, not characters: two characters give 4.
    EXPECT_EQ(std::vector<std::uint8_t>(rec.begin() + 124, rec.end()), Hex("04000000 B0D7 B0E5"));  // GBK
    CTextObj back;
    back.kind = kShapeText;
    // Load starts at the id, so the 8 bytes of kind and length are skipped and the kind is set
    // beforehand. It returns the bytes it consumed, here 120 + 4.
    ASSERT_EQ(back.Load(rec.data() + 8, rec.size() - 8), 124u);
    EXPECT_EQ(back.text, L"白板");
}

TEST(ShapeRecord, PictureCarriesItsPackedSixteenBitBmp)
{
    CBitmapObj pic;
    pic.kind = kShapePicture;
    pic.id = 9;
    pic.rect = {0, 0, 3, 2};
    pic.bitmap = CWBBitmap(3, 2);
    const std::vector<std::uint8_t> rec = Serialized(pic);
    CWBReader r(rec.data(), rec.size());
    EXPECT_EQ(r.U32(), 9u);
    const std::uint32_t length = r.U32();
    EXPECT_EQ(length, rec.size() - 8);
    r.U32();
    r.Rect();
    // Each declarator is finished before the next begins, so the raw size is read first and the
    // packed size second, as they lie in the record.
    const std::uint32_t raw = r.U32(), packed = r.U32();
    EXPECT_EQ(raw, 70u) << "54 + 2 rows of 8 bytes";
    // The packed bytes start at 36: kind, length and id take 12 bytes, the rectangle 16 and the
    // two sizes 8.
    EXPECT_EQ(packed, rec.size() - 36);
    std::vector<std::uint8_t> image;
    // The checks below index into the image, so the test has to stop here if unpacking fails.
    ASSERT_TRUE(UnpackBytes(rec.data() + 36, packed, raw, image));
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 34),
              Hex("424D 46000000 0000 0000 36000000 28000000 03000000 02000000 0100 1000 00000000"));
    // White in 5-5-5.
    EXPECT_EQ(image[54], 0xFF);
    EXPECT_EQ(image[55], 0x7F);
}

struct LoadCase {
    const char* what;
    std::string body;      // from the id on
    std::size_t length;    // the record's length field
    std::size_t consumed;  // 0: refused
};

TEST(ShapeRecord, LoadTakesWhatTheLengthHoldsAndRefusesLongerCounts)
{
    // The last 8 digits are the point count. Cases cut them off and append another count: two
    // points would need 28 + 4 + 16 = 48 bytes, so a length of 40 is refused.
    const std::string pen0 = "11000000 00000000 01000000 00000000 00000000 00000000 00000000 00000000";
    const std::string text0 = "08000000 00000000 00000000 00000000 00000000 00000000" + kDefaultFont + "00000000";
    const LoadCase cases[] = {
        {"stroke with no points", pen0, 32, 32},
        {"stroke with one point", pen0.substr(0, pen0.size() - 8) + "01000000 05000000 06000000", 40, 40},
        {"stroke claiming more points than its length", pen0.substr(0, pen0.size() - 8) + "02000000 05000000 06000000",
         40, 0},
        {"stroke cut short", pen0.substr(0, 20), 32, 0},
        {"text with no bytes", text0, 120, 120},
        {"text claiming more bytes than its length", text0.substr(0, text0.size() - 8) + "05000000 6162", 122, 0},
    };
    for (const LoadCase& c : cases) {
        const std::vector<std::uint8_t> body = Hex(c.body);
        // The text cases have lengths of 120 and 122 and the strokes at most 40, so the length
        // alone tells the kind.
        const int kind = c.length >= 120 ? kShapeText : kShapePen;
        std::unique_ptr<CShapeObj> s = MakeShape(kind);
        // The smaller of the two sizes keeps Load inside the buffer when the body is shorter than
        // its length field, as in the stroke cut short, which has only 9 bytes.
        EXPECT_EQ(s->Load(body.data(), std::min(c.length, body.size())), c.consumed) << c.what;
    }
    // Lines take exactly 28 bytes.
    CLineObj line;
    line.kind = kShapeLine;
    const std::vector<std::uint8_t> body = Hex("05000000 FF000000 02000000 1E000000 28000000 0A000000 14000000");
    EXPECT_EQ(line.Load(body.data(), 28), 28u);
    EXPECT_EQ(line.Load(body.data(), 27), 0u);
    EXPECT_EQ(line.rect, (WBRect{30, 40, 10, 20})) << "a line keeps its direction";
}

TEST(ShapeRecord, PictureThatDoesNotUnpackLoadsWithoutBitmap)
{
    CBitmapObj pic;
    pic.kind = kShapePicture;
    const std::vector<std::uint8_t> body =
        Hex("09000000 00000000 00000000 03000000 02000000 46000000 04000000 01020304");
    // The whole body counts as consumed although the picture is unusable, so a caller can step
    // past it; 0 would mean the record was refused.
    EXPECT_EQ(pic.Load(body.data(), body.size()), body.size());
    EXPECT_FALSE(pic.bitmap);
    EXPECT_EQ(pic.id, 9u);
    // A raw size beyond the base library's cap is not honoured.
    const std::vector<std::uint8_t> huge = Hex("09000000 00000000 00000000 03000000 02000000 FFFFFFFF 01000000 00");
    EXPECT_EQ(pic.Load(huge.data(), huge.size()), huge.size());
    EXPECT_FALSE(pic.bitmap);
}

// Collects a copy of each block the encoder hands to SendData, so the tests can compare bytes
// after the call has returned.
class CRecordingEncoder : public CWBDataTransCenter {
public:
    void SendData(const std::uint8_t* data, std::size_t length) override { blocks.emplace_back(data, data + length); }
    std::vector<std::vector<std::uint8_t>> blocks;
};

TEST(CommandEncoder, EverySlotBuildsItsBlock)
{
    CTempDir tmp;
    const std::string boardPath = tmp.File("b.wtb");
    // The explicit length 8 keeps the zero bytes, which would otherwise end the string. The stream
    // is a temporary, so the file is flushed and closed at the end of this statement, before a
    // slot reads it.
    std::ofstream(boardPath, std::ios::binary) << "WTB1200" << std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8);
    CLineObj line;
    line.kind = kShapeLine;
    line.id = 0x01020304;
    line.color = 0xFF;
    line.penWidth = 2;
    line.rect = {30, 40, 10, 20};
    CTextObj text;
    text.kind = kShapeText;
    text.id = 0x0A;
    text.text = L"hi";
    // Ids are packed as 4-byte words, so the sizes passed on below are byte counts: 8 for two ids.
    const std::vector<std::uint8_t> ids = CWBDataTransCenter::PackIds({7, 8});
    const std::vector<std::uint8_t> one = CWBDataTransCenter::PackIds({7});
    const std::uint8_t aa = 0xAA, bytes3[] = {1, 2, 3};

    // One row per encoder method that sends a single block; the slot number only labels failures.
    struct Slot {
        int slot;
        std::function<void(CWBDataTransCenter&)> call;
        std::string block;
    };
    const Slot slots[] = {
        {3,
         [&](auto& e) {
             e.SendCommandWithHead(7, {1, 2}, &aa, 1);
         },
         "07000000 01000000 02000000 AA"},
        {4, [&](auto& e) { e.SendCommand(9, bytes3, 3); }, "09000000 010203"},
        {5, [&](auto& e) { e.NotifyObjectAdded(line, 2); }, "01000000 04030201 02000000"},
        {6, [&](auto& e) { e.SendObject(line, 1); },
         "03000000 04030201 01000000 03000000 1C000000 04030201 FF000000 02000000 1E000000 28000000 0A000000 "
         "14000000"},
        {7, [&](auto& e) { e.RequestObject(5, 6); }, "02000000 05000000 06000000"},
        {8, [&](auto& e) { e.SendDeleteObjects(1, ids.data(), ids.size()); },
         "04000000 00000000 01000000 07000000 08000000"},
        {9, [&](auto& e) { e.SendClearPage(3); }, "05000000 00000000 03000000"},
        {10, [&](auto& e) { e.SendObjectRect(9, 1, 1, 2, 3, 4); },
         "06000000 09000000 01000000 01000000 02000000 03000000 04000000"},
        {11, [&](auto& e) { e.SendMoveObjects(0, one.data(), one.size(), -1, 2); },
         "07000000 00000000 00000000 FFFFFFFF 02000000 07000000"},
        {12, [&](auto& e) { e.SendObjectsColor(0, one.data(), one.size(), 0xFF); },
         "08000000 00000000 00000000 FF000000 07000000"},
        {13, [&](auto& e) { e.SendObjectsFont(0, one.data(), one.size(), WBLogFont{}); },
         "09000000 00000000 00000000" + kDefaultFont + "07000000"},
        {14, [&](auto& e) { e.SendObjectsPenWidth(2, one.data(), one.size(), 5); },
         "0A000000 00000000 02000000 05000000 07000000"},
        {16, [&](auto& e) { e.SendPointer(2, 10, 20); }, "0C000000 00000000 00000000 02 0A000000 14000000"},
        {17, [&](auto& e) { e.SendScroll(1, 100); }, "0D000000 00000000 00000000 01000000 64000000"},
        {18, [&](auto& e) { e.SendPage(1, 3); }, "0E000000 00000000 00000000 01 03000000"},
        {19, [&](auto& e) { e.SendBoardFile(FSPath2WCS(boardPath)); },
         "0F000000 00000000 01200000 5754423132303001 00000000000000"},
        {20, [&](auto& e) { e.SendBackgroundPicture(nullptr, 0xFFFFFF); }, "11000000 00000000 00000000 FFFFFF00"},
        {21, [&](auto& e) { e.SendLockCommand(true); }, "13000000 00000000 00000000 01"},
        {22, [&](auto& e) { e.SendDocObjectAdded(5); }, "14000000 05000000 00000000"},
        {23, [&](auto& e) { e.SendDocObject(5, &aa, 1); }, "16000000 05000000 00200000 AA"},
        {24, [&](auto& e) { e.RequestDocObject(5); }, "15000000 05000000 00000000"},
    };
    for (const Slot& s : slots) {
        // A fresh encoder for each row, so blocks from an earlier call cannot satisfy the count.
        CRecordingEncoder e;
        s.call(e);
        ASSERT_EQ(e.blocks.size(), 1u) << "slot " << s.slot;
        EXPECT_EQ(e.blocks[0], Hex(s.block)) << "slot " << s.slot;
    }
    // Slot 15: the text, then the rectangle it was measured into.
    CRecordingEncoder e;
    e.SendObjectText(1, text);
    ASSERT_EQ(e.blocks.size(), 2u);
    EXPECT_EQ(e.blocks[0], Hex("0B000000 0A000000 01000000 6869"));
    EXPECT_GT(text.rect.right, 0) << "measured";
    // The expected block is built from the rectangle the call left in the text object, so no
    // measured size is fixed in the test.
    CWBWriter rect;
    rect.U32(6);
    rect.U32(0x0A);
    rect.U32(1);
    rect.Rect(text.rect);
    EXPECT_EQ(e.blocks[1], rect.Data());
}

TEST(CommandEncoder, BackgroundPictureIsItsPackedBmpAndNothingGoesForAMissingFile)
{
    CRecordingEncoder e;
    CWBBitmap bmp(3, 2);
    e.SendBackgroundPicture(&bmp, 0);
    ASSERT_EQ(e.blocks.size(), 1u);
    CWBReader r(e.blocks[0].data(), e.blocks[0].size());
    EXPECT_EQ(r.U32(), 16u);
    r.U32();
    r.U32();
    const std::uint32_t raw = r.U32();
    std::vector<std::uint8_t> image;
    // Unlike a picture record, this block has no packed size: after three head words and the raw
    // size, the packed bytes run to the end of the block.
    ASSERT_TRUE(UnpackBytes(r.Here(), r.Left(), raw, image));
    EXPECT_EQ(image, BitmapToDib(bmp));

    // Drops the picture's block, so the final check sees only what the missing file and the
    // zero-byte file produce.
    e.blocks.clear();
    e.SendBoardFile(L"/nonexistent/board.wtb");
    CTempDir tmp;
    std::ofstream(tmp.File("empty.wtb"));
    e.SendBoardFile(FSPath2WCS(tmp.File("empty.wtb")));
    EXPECT_TRUE(e.blocks.empty());
}
}  // namespace
