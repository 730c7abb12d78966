// The records of the recording file, written and read field by field: one
// row per record with its bytes as the layout tables give them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interfaces/KVCRecordFormat.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each record is compared with bytes spelled out by hand before it is read back, so a mistake made
// alike in the write and the read function still shows. Values such as 0x01020304 have a different
// byte in each place, which exposes a wrong byte order.
TEST(KVCRecordFormat, RecordsAreLittleEndianFieldByField)
{
    KVC_FILE_HEAD file;
    // The 24 owner bytes all differ, so a shifted or shortened copy shows.
    for (int i = 0; i < 24; ++i)
        file.owner[i] = static_cast<std::uint8_t>(i + 1);
    file.fileLength = 0x01020304;
    file.dataLength = 0xA0B0C0D0;
    Bytes fileBytes(40);
    WriteKVCFileHead(file, fileBytes.data());
    Bytes expected = {'K', 'V', 'C', ' '};
    for (int i = 0; i < 24; ++i)
        expected.push_back(static_cast<std::uint8_t>(i + 1));
    expected.insert(expected.end(), {0x04, 0x03, 0x02, 0x01, 'D', 'A', 'T', 'A', 0xD0, 0xC0, 0xB0, 0xA0});
    EXPECT_EQ(fileBytes, expected);
    KVC_FILE_HEAD back;
    ASSERT_TRUE(ReadKVCFileHead(fileBytes.data(), back));
    EXPECT_EQ(back.fileLength, file.fileLength);
    EXPECT_EQ(back.dataLength, file.dataLength);
    EXPECT_EQ(Bytes(back.owner, back.owner + 24), Bytes(file.owner, file.owner + 24));
    // Spoils the blank that ends the magic; a check of the three letters alone would still accept
    // this head.
    fileBytes[3] = 'X';
    EXPECT_FALSE(ReadKVCFileHead(fileBytes.data(), back));

    KVC_RECORD_HEAD record;
    record.kind = 5;
    record.flag = 1;
    record.sequence = 0x0102;
    record.source = 0x11223344;
    record.subId = 0x55667788;
    record.time = 0x99AABBCC;
    // The format carries a negative length unchanged, as FE FF FF FF. Refusing it is left to the
    // code that walks the records.
    record.length = -2;
    Bytes recordBytes(20);
    WriteKVCRecordHead(record, recordBytes.data());
    EXPECT_EQ(recordBytes, (Bytes{5, 1, 0x02, 0x01, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB,
                                  0xAA, 0x99, 0xFE, 0xFF, 0xFF, 0xFF}));
    const KVC_RECORD_HEAD r = ReadKVCRecordHead(recordBytes.data());
    EXPECT_EQ(r.kind, 5);
    EXPECT_EQ(r.flag, 1);
    EXPECT_EQ(r.sequence, 0x0102);
    EXPECT_EQ(r.source, 0x11223344u);
    EXPECT_EQ(r.subId, 0x55667788u);
    EXPECT_EQ(r.time, 0x99AABBCCu);
    EXPECT_EQ(r.length, -2);

    Bytes timeBytes(8);
    // Offset 0x28 is 40, the first byte after the file head and so the lowest place a record can
    // have.
    WriteKVCTimeEntry(KVC_TIME_ENTRY{0x01020304, 0x00000028}, timeBytes.data());
    EXPECT_EQ(timeBytes, (Bytes{4, 3, 2, 1, 0x28, 0, 0, 0}));
    EXPECT_EQ(ReadKVCTimeEntry(timeBytes.data()).offset, 40u);

    KVC_STREAM_HEAD stream;
    stream.kind = 7;
    stream.sequence = 2;
    stream.source = 0xDEADBEEF;
    stream.subId = 3;
    stream.startTime = 10;
    // Only the third byte of 0x10000 is set, so a field cut to 16 bits would come out as 0.
    stream.endTime = 0x10000;
    stream.blockLength = 44;
    Bytes streamBytes(28);
    // The kind takes two bytes here (7, 0), while the record head keeps kind and flag in one byte
    // each.
    WriteKVCStreamHead(stream, streamBytes.data());
    EXPECT_EQ(streamBytes, (Bytes{'I', 'N', 'D', 'X', 7, 0, 2, 0, 0xEF, 0xBE, 0xAD, 0xDE, 3, 0, 0, 0, 10, 0, 0, 0,
                                  0, 0, 1, 0, 44, 0, 0, 0}));
    KVC_STREAM_HEAD s;
    ASSERT_TRUE(ReadKVCStreamHead(streamBytes.data(), s));
    EXPECT_EQ(s.kind, 7);
    EXPECT_EQ(s.sequence, 2);
    EXPECT_EQ(s.source, 0xDEADBEEFu);
    EXPECT_EQ(s.endTime, 0x10000u);
    EXPECT_EQ(s.blockLength, 44u);
    streamBytes[0] = 'i';
    EXPECT_FALSE(ReadKVCStreamHead(streamBytes.data(), s));

    Bytes indexBytes(12);
    // The flag fills four bytes in an index entry, which brings the entry to 12.
    WriteKVCIndexEntry(KVC_INDEX_ENTRY{0x12345678, 0x100, 1}, indexBytes.data());
    EXPECT_EQ(indexBytes, (Bytes{0x78, 0x56, 0x34, 0x12, 0, 1, 0, 0, 1, 0, 0, 0}));
    const KVC_INDEX_ENTRY e = ReadKVCIndexEntry(indexBytes.data());
    EXPECT_EQ(e.offset, 0x12345678u);
    EXPECT_EQ(e.time, 0x100u);
    EXPECT_EQ(e.flag, 1u);
}

}  // namespace
