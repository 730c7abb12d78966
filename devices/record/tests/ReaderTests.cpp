// The reader on broken files: recordings arrive by file transfer, so every
// length, count and offset may be wrong. One table of damaged copies of a
// small recording; each is refused by Open or its reading loop ends, and
// nothing reads outside the file (the sanitizer build watches).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RecordTestSupport.h"
#include "interfaces/IKVCRead.h"
#include "nettest/ChildProcess.h"

namespace {

using recordtest::Bytes;

// Where the parts of a finished file begin.
struct Layout {
    std::uint32_t dataEnd = 0;  // 40 + D
    std::uint32_t timeCount = 0;
    std::uint32_t indexAt = 0;        // "INDX" of the INDX block
    std::uint32_t firstStreamAt = 0;  // its first stream block
    std::uint32_t overAt = 0;
};

// Works out the offsets from the counts in the file, without any check, so it must be given an
// intact recording. The TIME block is a tag, a count and 8 bytes per entry: with the data ending
// at 1000 and 3 entries, INDX is at 1000 + 8 + 24 = 1032 and the first stream block at 1044. The
// OVER tag is the last four bytes.
Layout LayoutOf(const Bytes& f)
{
    Layout l;
    l.dataEnd = recordtest::DataEndOf(f);
    l.timeCount = kvc::GetU32(f.data() + l.dataEnd + 4);
    l.indexAt = l.dataEnd + 8 + 8 * l.timeCount;
    l.firstStreamAt = l.indexAt + 12;
    l.overAt = static_cast<std::uint32_t>(f.size() - 4);
    return l;
}

void Put(Bytes& f, std::size_t at, std::uint32_t v)
{
    kvc::PutU32(f.data() + at, v);
}

class CCountingReplay : public IKVCReadEvent {
public:
    void OnReadRecord(int, KVC_RECORD_HEAD* head, std::uint8_t* data, int length) override
    {
        ASSERT_NE(head, nullptr);
        EXPECT_GE(length, 0);
        // Holds both ways: an empty payload comes as a null pointer, and a null pointer comes only
        // with length 0.
        EXPECT_EQ(data == nullptr, length == 0);
        // Touches every byte handed out.
        for (int i = 0; i < length; ++i)
            sum += data[i];
        ++records;
    }
    int records = 0;
    unsigned sum = 0;
};

// A reading loop with a seek here and there; the number of records read.
int ReadAll(IKVCReadFactory* reader)
{
    Bytes buffer;
    int records = 0;
    // The small recording lasts about a second, so the passes begin at its start, inside it and
    // past its end. The count runs on over all three, which is why the caller allows three times
    // the number of records.
    for (std::uint32_t seek : {0u, 300u, 5000u}) {
        reader->Seek(seek);
        // The cap ends the loop for a reader that never reports its end; the caller's upper bound
        // on the count then fails the row.
        while (!reader->IsEnd() && records < 100000) {
            KVC_RECORD_HEAD head;
            const int length = reader->ReadRecordHeader(&head);
            if (length < 0) {
                EXPECT_TRUE(reader->IsEnd()) << "a refused head moves to the end";
                break;
            }
            buffer.resize(static_cast<std::size_t>(length) + 1);
            if (length > 0 && reader->ReadRecordData(buffer.data(), length) != length)
                break;
            ++records;
        }
    }
    return records;
}

// Makes a fresh good recording for each test and keeps its bytes, offsets and records in memory.
// The tests damage copies of m_good, so no damage carries over to the next case.
class BrokenFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(recordtest::MakeSmallRecording(m_dir.File("good.kvc")));
        m_good = recordtest::ReadFileBytes(m_dir.File("good.kvc"));
        m_layout = LayoutOf(m_good);
        m_records = recordtest::WalkRecords(m_good, m_layout.dataEnd);
        ASSERT_GT(m_records.size(), 10u);
    }

    nettest::CTempDir m_dir;
    Bytes m_good;
    Layout m_layout;
    std::vector<recordtest::RecordSpan> m_records;
};

TEST_F(BrokenFiles, OpenRefusesOrTheReadingLoopEnds)
{
    const Layout& l = m_layout;
    // D as the file stores it: the length of the data area without the 40-byte file head.
    const std::uint32_t d = l.dataEnd - 40;
    // A record in the middle of the data area: a video frame with an index
    // entry, so that the replays meet it too.
    std::size_t middle = m_records.size() / 2;
    // Needs no bound: the small recording writes video and audio in turn up to its end, so a video
    // record follows soon after the middle.
    while (m_records[middle].head.kind != KVC_KIND_VIDEO)
        ++middle;
    const std::uint32_t middleAt = m_records[middle].offset;

    // One kind of damage: the function changes the copy in place, and opens tells whether Open
    // must still accept the file.
    struct Row {
        const char* name;
        std::function<void(Bytes&)> damage;
        bool opens;
    };
    // Several values sit just past a limit. N + 0x20000000 entries of 8 bytes come to the true
    // size again in 32 bits, and 0x15555556 entries of 12 bytes wrap to 8. A record head needs 20
    // bytes, so dataEnd - 20 is the last offset an index entry may name and dataEnd - 19 is
    // refused. From middleAt the payload may take dataEnd - middleAt - 20 bytes, so a length
    // ending in - 19 is one too many. Offset middleAt + 21 is the second byte of a payload.
    const Row rows[] = {
        {"magic", [](Bytes& f) { f[3] = '_'; }, false},
        {"file length one short", [](Bytes& f) { Put(f, 28, static_cast<std::uint32_t>(f.size() - 1)); }, false},
        {"file length 0 (cut off)", [](Bytes& f) { Put(f, 28, 0); }, false},
        {"DATA tag", [](Bytes& f) { f[33] = 'd'; }, false},
        {"D past the end", [](Bytes& f) { Put(f, 36, 0xFFFFFF00u); }, false},
        {"D just past the end", [&](Bytes& f) { Put(f, 36, static_cast<std::uint32_t>(f.size())); }, false},
        {"D one more", [&](Bytes& f) { Put(f, 36, d + 1); }, false},
        {"TIME tag", [&](Bytes& f) { f[l.dataEnd] = 't'; }, false},
        {"N huge", [&](Bytes& f) { Put(f, l.dataEnd + 4, 0x7FFFFFFFu); }, false},
        {"N wraps 32 bits", [&](Bytes& f) { Put(f, l.dataEnd + 4, 0x20000000u + l.timeCount); }, false},
        {"N one more", [&](Bytes& f) { Put(f, l.dataEnd + 4, l.timeCount + 1); }, false},
        {"INDX tag", [&](Bytes& f) { f[l.indexAt + 3] = 'x'; }, false},
        {"M huge", [&](Bytes& f) { Put(f, l.indexAt + 4, 0xFFFFFFFFu); }, false},
        {"M one more", [&](Bytes& f) { Put(f, l.indexAt + 4, 3); }, false},
        {"stream block tag", [&](Bytes& f) { f[l.firstStreamAt] = 'J'; }, false},
        {"E huge", [&](Bytes& f) { Put(f, l.firstStreamAt + 28, 0x15555556u); }, false},
        {"E one more", [&](Bytes& f) { Put(f, l.firstStreamAt + 28, kvc::GetU32(f.data() + l.firstStreamAt + 28) + 1); },
         false},
        {"OVER tag", [&](Bytes& f) { f[l.overAt] = 'o'; }, false},
        {"index offset below the data", [&](Bytes& f) { Put(f, l.firstStreamAt + 32, 39); }, false},
        {"index offset in the last 19 bytes", [&](Bytes& f) { Put(f, l.firstStreamAt + 32, l.dataEnd - 19); }, false},
        {"index offset past the data", [&](Bytes& f) { Put(f, l.firstStreamAt + 32, 0xFFFFFFF0u); }, false},
        {"TIME offset below the data", [&](Bytes& f) { Put(f, l.dataEnd + 8 + 4, 0); }, false},
        {"TIME offset past the data", [&](Bytes& f) { Put(f, l.dataEnd + 8 + 4, l.dataEnd + 1); }, false},
        // Open looks at no record: these end the reading loop instead.
        {"negative length mid-file", [&](Bytes& f) { Put(f, middleAt + 16, 0xFFFFFFF0u); }, true},
        {"length past the data area", [&](Bytes& f) { Put(f, middleAt + 16, d); }, true},
        {"length runs into the last bytes", [&](Bytes& f) { Put(f, middleAt + 16, l.dataEnd - middleAt - 19); }, true},
        {"index entry inside a payload", [&](Bytes& f) { Put(f, l.firstStreamAt + 32, middleAt + 21); }, true},
        {"TIME times out of order", [&](Bytes& f) { Put(f, l.dataEnd + 8, 0xFFFFFFF0u); }, true},
        {"stream times inverted", [&](Bytes& f) { Put(f, l.firstStreamAt + 16, 0xFFFFFFFFu); }, true},
    };
    for (const Row& row : rows) {
        // Names the row in each failure message, since all rows share the same checks.
        SCOPED_TRACE(row.name);
        Bytes broken = m_good;
        row.damage(broken);
        const std::string path = m_dir.File("broken.kvc");
        ASSERT_TRUE(recordtest::WriteFileBytes(path, broken));
        // Lives on the stack of this pass and is handed to the reader, so the reader is closed
        // before the pass ends.
        CCountingReplay replay;
        IKVCReadFactory* reader = nullptr;
        ASSERT_TRUE(CreateKVCReadFactory(&reader));
        const bool opened = reader->Open(path.c_str(), &replay);
        EXPECT_EQ(opened, row.opens);
        if (opened) {
            const int records = ReadAll(reader);
            // The damage to records lies in the middle of the data, so the pass from time 0 must
            // still deliver those before it.
            EXPECT_GT(records, 0);
            EXPECT_LE(records, static_cast<int>(3 * m_records.size()));
            // Times out of order never wrap below the start.
            EXPECT_LT(reader->GetCurrentTime(), 1u << 31);
        } else {
            // A refused file leaves a reader that does nothing.
            KVC_RECORD_HEAD head;
            EXPECT_EQ(reader->ReadRecordHeader(&head), -1);
            EXPECT_TRUE(reader->Seek(1000));
            EXPECT_EQ(reader->GetTotalTime(), 0u);
        }
        reader->Close();
    }
}

TEST_F(BrokenFiles, NegativeLengthEndsTheLoopAfterTheRecordsBeforeIt)
{
    const recordtest::RecordSpan& bad = m_records[m_records.size() / 2];
    Bytes broken = m_good;
    // The length is at offset 16 of the record head. 0x80000000 is the lowest 32-bit signed value,
    // which stays negative even after the 20 bytes of the head are added.
    Put(broken, bad.offset + 16, 0x80000000u);
    const std::string path = m_dir.File("negative.kvc");
    ASSERT_TRUE(recordtest::WriteFileBytes(path, broken));
    bool opened = false;
    const Bytes read = recordtest::ReadThroughReader(path, opened);
    ASSERT_TRUE(opened);
    // Compares heads as well as payloads: the bytes from the end of the file head up to the bad
    // record must arrive complete, and nothing after them.
    EXPECT_EQ(read, Bytes(m_good.begin() + 40, m_good.begin() + bad.offset));
}

TEST(Reader, FilesThatAreNoRecording)
{
    nettest::CTempDir dir;
    // Has the right magic but only 8 of the 40 head bytes, so the magic alone must not be enough.
    const Bytes tooShort = {'K', 'V', 'C', ' ', 0, 0, 0, 0};
    ASSERT_TRUE(recordtest::WriteFileBytes(dir.File("short.kvc"), tooShort));
    ASSERT_TRUE(recordtest::WriteFileBytes(dir.File("empty.kvc"), {}));
    // The last entry is the folder itself, a path that exists but is no regular file.
    for (const std::string& path : {dir.File("short.kvc"), dir.File("empty.kvc"), dir.File("missing.kvc"), dir.Path()}) {
        IKVCReadFactory* reader = nullptr;
        ASSERT_TRUE(CreateKVCReadFactory(&reader));
        EXPECT_FALSE(reader->Open(path.c_str(), nullptr)) << path;
        reader->Close();
    }
    IKVCReadFactory* reader = nullptr;
    ASSERT_TRUE(CreateKVCReadFactory(&reader));
    // A null path must be refused like a bad file, and the reader can still be closed afterwards.
    EXPECT_FALSE(reader->Open(nullptr, nullptr));
    reader->Close();
}

}  // namespace
