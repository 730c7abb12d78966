// The recording writer: the file it leaves in each situation, its batches,
// the full file, refusals, and that the media threads never wait for the
// disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "RecordTestSupport.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/IKVCRead.h"
#include "nettest/ChildProcess.h"
#include "record/KVRecord.h"
#include "record/RecordTestHooks.h"

namespace {

using recordtest::Bytes;

// The hooks are state shared between the test and the writer's threads: a test sets a callback or
// a limit here and reads the counters the writer keeps. Whatever is left in them would reach the
// next test, so the fixture resets them before and after each one.
kvrecord::TestHooks& Hooks()
{
    return kvrecord::GetTestHooks();
}

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override { Hooks().Reset(); }
    void TearDown() override
    {
        // A callback set by a test captures locals of its body by reference, and those are gone by
        // now, so it must not stay in place. The queue limit has a setter of its own and is put
        // back separately.
        Hooks().Reset();
        SetKVCRecordQueueLimit(kKVCDefaultQueueLimit);
    }

    // Starts a recording at m_path and returns once the first pass is done and both threads sleep,
    // so what a test does next falls into a known interval. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value. The caller must end the writer with
    // StopRecord.
    IKVCRecordFactory* Start(recordtest::CRecorderClock& clock, IKVCRecordEvent* event = nullptr)
    {
        IKVCRecordFactory* writer = nullptr;
        EXPECT_TRUE(CreateKVCRecordFactory(&writer, event));
        EXPECT_TRUE(writer->StartRecord(m_path.c_str(), nullptr));
        EXPECT_TRUE(clock.Started());
        return writer;
    }

    void ExpectIndependentCheck()
    {
        // Without Python the check is left out silently and the rest of the test still counts,
        // unlike GTEST_SKIP, which would mark the whole test as skipped.
        if (!recordtest::HaveIndependentReader())
            return;
        std::string report;
        EXPECT_TRUE(recordtest::IndependentCheck(m_path, m_dir.Path(), report)) << report;
    }

    // The media payloads a plain reading loop hands out, in order.
    std::vector<Bytes> MediaPayloads(bool& opened)
    {
        std::vector<Bytes> payloads;
        // The loop's output is records back to back from offset 0.
        const Bytes all = recordtest::ReadThroughReader(m_path, opened);
        std::size_t at = 0;
        while (at + kKVCRecordHeadSize <= all.size()) {
            // The lengths in the heads are the only way from one record to the next: with a
            // 20-byte head, a record at 0 with 100 bytes of payload puts the next one at 120.
            const KVC_RECORD_HEAD head = ReadKVCRecordHead(all.data() + at);
            const auto begin = all.begin() + static_cast<std::ptrdiff_t>(at + kKVCRecordHeadSize);
            // Marks and the open and close records come from the writer itself, in numbers that
            // depend on the timing. Leaving them out lets a test compare with exactly what it
            // wrote.
            if (head.kind != KVC_KIND_TIME_MARK && head.kind != KVC_KIND_STREAM_OPEN &&
                head.kind != KVC_KIND_STREAM_CLOSE)
                payloads.emplace_back(begin, begin + head.length);
            at += kKVCRecordHeadSize + static_cast<std::size_t>(head.length);
        }
        return payloads;
    }

    // Must stand before m_path, whose initialiser calls it: members are initialised in the order
    // of their declaration.
    nettest::CTempDir m_dir;
    std::string m_path = m_dir.File("rec.kvc");
};

TEST_F(WriterTest, StopRightAfterStartLeavesAValidEmptyRecording)
{
    recordtest::CRecorderClock clock;
    IKVCRecordFactory* writer = Start(clock);
    writer->StopRecord();

    const Bytes file = recordtest::ReadFileBytes(m_path);
    // The least a finished file can hold: the 40-byte head, 8 bytes of "TIME" and count, two time
    // entries of 8, 12 bytes of "INDX" with its two numbers, and "OVER", 80 bytes in all.
    ASSERT_GE(file.size(), 40u + 8 + 16 + 12 + 4);
    // Offset 28 holds the length of the whole file, trailer included.
    EXPECT_EQ(kvc::GetU32(file.data() + 28), file.size());
    const std::uint32_t end = recordtest::DataEndOf(file);
    ASSERT_TRUE(kvc::IsTag(file.data() + end, "TIME"));
    const std::uint32_t n = kvc::GetU32(file.data() + end + 4);
    EXPECT_GE(n, 2u);
    // The index follows the time entries of 8 bytes each: with n = 2 it starts 24 bytes after the
    // end of the data.
    const std::uint8_t* index = file.data() + end + 8 + 8 * n;
    ASSERT_LE(end + 8 + 8 * n + 16, file.size());
    EXPECT_TRUE(kvc::IsTag(index, "INDX"));
    EXPECT_EQ(kvc::GetU32(index + 4), 0u);   // M
    // L counts the index section's own tag and two numbers, so without streams it is 12 and not 0.
    EXPECT_EQ(kvc::GetU32(index + 8), 12u);  // L
    EXPECT_TRUE(kvc::IsTag(index + 12, "OVER"));
    EXPECT_EQ(end + 8 + 8 * n + 16, file.size());

    bool opened = false;
    recordtest::ReadThroughReader(m_path, opened);
    EXPECT_TRUE(opened);
    // The temporary index is gone.
    EXPECT_TRUE(recordtest::FilesEndingWith(m_dir.Path(), ".idx").empty());
    ExpectIndependentCheck();
}

TEST_F(WriterTest, RecordsOfOneIntervalGoOutAsOneBatch)
{
    std::mutex mutex;
    std::vector<std::uint32_t> batches;  // records per write
    Hooks().beforeWrite = [&](std::uint32_t, std::uint32_t records) {
        // The callback runs on the writer thread while the test reads the list, so both sides take
        // the mutex.
        std::lock_guard<std::mutex> lock(mutex);
        batches.push_back(records);
    };
    recordtest::CRecorderClock clock;
    IKVCRecordFactory* writer = Start(clock);
    IKVCRecordStream* streams[3] = {};
    const int kinds[3] = {0, 5, 6};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writer->AddStream(kinds[i], 40 + static_cast<std::uint32_t>(i), 0, &streams[i]));
    std::size_t before;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Sets aside the writes of the start. The test clock has not moved since, so what the
        // streams queue below waits for the next pass.
        before = batches.size();
    }
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            // Six different lengths, from 100 to 121, so that no two frames are alike.
            const Bytes frame(static_cast<std::size_t>(100 + 10 * i + round), static_cast<std::uint8_t>(i));
            ASSERT_TRUE(streams[i]->WriteData(frame.data(), static_cast<std::uint32_t>(frame.size()),
                                              static_cast<std::uint8_t>(round == 0)));
        }
    }
    ASSERT_TRUE(clock.Advance(50));
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Must hold before batches[before] is read below.
        ASSERT_GT(batches.size(), before);
        // Three stream-open records and six frames in the first write; at
        // most the marker's mark of this pass, queued after the writer took
        // the batch, in a second one.
        EXPECT_GE(batches[before], 9u);
        EXPECT_LE(batches.size(), before + 2);
        if (batches.size() == before + 2) {
            EXPECT_EQ(batches.back(), 1u);
        }
    }
    ASSERT_TRUE(clock.Run(200));
    writer->StopRecord();
    ExpectIndependentCheck();
}

// Notes how often and on which thread the report came. The count is atomic because the test reads
// it while the writer still runs; the thread id is read after Advance has waited for the pass that
// set it.
class CFullEvent : public IKVCRecordEvent {
public:
    void OnRecordFileFull() override
    {
        ++calls;
        thread = std::this_thread::get_id();
    }
    std::atomic<int> calls{0};
    std::thread::id thread;
};

TEST_F(WriterTest, FullFileReportsOnceOnTheWriterThreadAndStopWritesTheRest)
{
    std::thread::id writerThread;
    Hooks().beforeWrite = [&](std::uint32_t, std::uint32_t) { writerThread = std::this_thread::get_id(); };
    // Small enough for one batch to pass it: five records of 1000 + 20 bytes come to 5100, where
    // four would stay at 4080.
    Hooks().fullLimit = 4096;
    CFullEvent event;
    recordtest::CRecorderClock clock;
    IKVCRecordFactory* writer = Start(clock, &event);
    IKVCRecordStream* stream = nullptr;
    ASSERT_TRUE(writer->AddStream(0, 1, 0, &stream));
    std::vector<Bytes> written;
    auto write = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // The fill byte is the frame's number, so a lost or swapped frame shows up in the
            // comparison. The first byte is then overwritten with the key flag, which is 1 for the
            // very first frame alone.
            Bytes frame(1000, static_cast<std::uint8_t>(written.size()));
            frame[0] = written.empty() ? 1 : 0;
            ASSERT_TRUE(stream->WriteData(frame.data(), 1000, frame[0]));
            written.push_back(frame);
        }
    };
    write(5);
    ASSERT_TRUE(clock.Advance(50));
    // The batch that passes the limit is still written whole. The file counts as full at once, but
    // the event comes with the writer's next pass, hence the two moves of the clock.
    EXPECT_TRUE(writer->IsFileFull());
    EXPECT_EQ(event.calls, 0);
    ASSERT_TRUE(clock.Advance(50));
    EXPECT_EQ(event.calls, 1);
    EXPECT_EQ(event.thread, writerThread);
    EXPECT_NE(event.thread, std::this_thread::get_id());

    // Nothing more reaches the file, however long it runs.
    const auto size = std::filesystem::file_size(m_path);
    // WriteData still accepts frames while the file is full; they wait in the queue until
    // StopRecord.
    write(10);
    ASSERT_TRUE(clock.Run(500));
    EXPECT_EQ(std::filesystem::file_size(m_path), size);
    EXPECT_EQ(event.calls, 1);

    stream->EndStream();
    writer->StopRecord();
    bool opened = false;
    // All 15 frames, in order: five from before the file was full and the ten that StopRecord
    // wrote past the limit.
    EXPECT_EQ(MediaPayloads(opened), written);
    EXPECT_TRUE(opened);
    ExpectIndependentCheck();
}

TEST_F(WriterTest, QueueLimitRefusesMediaWhileTheFileIsFull)
{
    Hooks().fullLimit = 1;
    // Room for ten records of 1000 bytes of payload and 20 of head.
    SetKVCRecordQueueLimit(10 * 1020);
    recordtest::CRecorderClock clock;
    IKVCRecordFactory* writer = Start(clock);
    ASSERT_TRUE(clock.Advance(50));  // the first mark makes it full
    ASSERT_TRUE(writer->IsFileFull());
    IKVCRecordStream* stream = nullptr;
    ASSERT_TRUE(writer->AddStream(1, 1, 0, &stream));
    std::vector<Bytes> accepted;
    int refused = 0;
    // The clock stands still during the loop, so no pass falls due and the queue can only grow.
    for (int i = 0; i < 20; ++i) {
        const Bytes packet(1000, static_cast<std::uint8_t>(i));
        if (stream->WriteData(packet.data(), 1000, 1))
            accepted.push_back(packet);
        else
            ++refused;
    }
    // The marks and the stream-open record queued meanwhile count too.
    EXPECT_GE(accepted.size(), 8u);
    EXPECT_LE(accepted.size(), 10u);
    EXPECT_EQ(refused, 20 - static_cast<int>(accepted.size()));
    // The writer's own counter must agree with the refusals the caller saw.
    EXPECT_EQ(Hooks().refusedRecords, static_cast<std::uint64_t>(refused));
    writer->StopRecord();

    bool opened = false;
    // An accepted packet is a promise: each of them is in the file after the stop, and none of the
    // refused ones.
    EXPECT_EQ(MediaPayloads(opened), accepted);
    EXPECT_TRUE(opened);
}

TEST_F(WriterTest, RefusedArguments)
{
    recordtest::CRecorderClock clock;
    IKVCRecordFactory* writer = Start(clock);
    IKVCRecordStream* stream = nullptr;
    // -1 and 256 lie just outside the range of a byte, whose upper end 255 is accepted below. 2, 3
    // and 4 lie inside it but are refused to callers; 2 is the kind of the time marks.
    for (int kind : {-1, 2, 3, 4, 256}) {
        // Starts from a value that is not null, to show that a refused AddStream clears the
        // pointer. It is never dereferenced.
        stream = reinterpret_cast<IKVCRecordStream*>(1);
        EXPECT_FALSE(writer->AddStream(kind, 1, 0, &stream)) << kind;
        EXPECT_EQ(stream, nullptr);
    }
    EXPECT_FALSE(writer->AddStream(0, 1, 0, nullptr));
    ASSERT_TRUE(writer->AddStream(255, 1, 0, &stream));

    // 524,268 bytes of payload and the 20-byte head are the largest record.
    const Bytes big(524269, 7);
    EXPECT_FALSE(stream->WriteData(big.data(), 524269, 0));
    EXPECT_TRUE(stream->WriteData(big.data(), 524268, 0));
    // A null pointer is refused only when it comes with a length; with length 0 it makes a valid
    // record without payload.
    EXPECT_FALSE(stream->WriteData(nullptr, 10, 0));
    EXPECT_TRUE(stream->WriteData(nullptr, 0, 0));
    ASSERT_TRUE(clock.Advance(50));
    writer->StopRecord();
    bool opened = false;
    const std::vector<Bytes> payloads = MediaPayloads(opened);
    EXPECT_TRUE(opened);
    // The refused calls left nothing behind, not even an empty record.
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(payloads[0], Bytes(big.begin(), big.end() - 1));
    EXPECT_TRUE(payloads[1].empty());
}

TEST_F(WriterTest, StartIntoAFolderThatCannotHoldItFailsAndStopReleases)
{
    const std::string file = m_dir.File("plain");
    // A plain file, so that the second path below uses it as a folder.
    ASSERT_TRUE(recordtest::WriteFileBytes(file, {1}));
    for (const std::string& path : {m_dir.File("missing/rec.kvc"), file + "/rec.kvc"}) {
        IKVCRecordFactory* writer = nullptr;
        ASSERT_TRUE(CreateKVCRecordFactory(&writer, nullptr));
        EXPECT_FALSE(writer->StartRecord(path.c_str(), nullptr)) << path;
        // Needed after a failed start too, since StopRecord is what releases the writer.
        writer->StopRecord();
    }
    IKVCRecordFactory* writer = nullptr;
    ASSERT_TRUE(CreateKVCRecordFactory(&writer, nullptr));
    EXPECT_FALSE(writer->StartRecord(nullptr, nullptr));
    writer->StopRecord();
    EXPECT_TRUE(recordtest::FilesEndingWith(m_dir.Path(), ".idx").empty());
}

// The owner's header and a GBK path: the 24 bytes land unchanged at offset
// 4, the file gets its name in UTF-8, the index lies beside it.
TEST_F(WriterTest, OwnerHeaderAndAnsiPath)
{
    m_path = m_dir.Path() + "/\xC2\xBC\xCF\xF1.kvc";  // 录像 in GBK
    std::uint8_t owner[24];
    // 24 different values, 0xA0 to 0xB7, so a shifted or shortened copy would be noticed.
    for (int i = 0; i < 24; ++i)
        owner[i] = static_cast<std::uint8_t>(0xA0 + i);
    recordtest::CRecorderClock clock;
    IKVCRecordFactory* writer = nullptr;
    ASSERT_TRUE(CreateKVCRecordFactory(&writer, nullptr));
    ASSERT_TRUE(writer->StartRecord(m_path.c_str(), owner));
    ASSERT_TRUE(clock.Started());
    // The index exists only while the recording runs, so its name has to be checked before the
    // stop.
    EXPECT_EQ(recordtest::FilesEndingWith(m_dir.Path(), "_avc.idx"), std::vector<std::string>{"0_avc.idx"});
    writer->StopRecord();
    const Bytes file = recordtest::ReadFileBytes(m_dir.File("录像.kvc"));
    ASSERT_GE(file.size(), 40u);
    EXPECT_TRUE(std::equal(owner, owner + 24, file.begin() + 4));
    EXPECT_TRUE(recordtest::FilesEndingWith(m_dir.Path(), ".idx").empty());
}

// Times come from a clock that never runs backwards, even when the 32-bit
// millisecond counter wraps under it.
TEST_F(WriterTest, TimesNeverRunBackwardsAcrossTheClockWrap)
{
    // The counter wraps 121 ms after the start. The steps of 10 ms jump over that point between
    // 120 and 130, and the 30 steps below carry on to 300 ms.
    recordtest::CRecorderClock clock(0xFFFFFFFFu - 120);
    IKVCRecordFactory* writer = Start(clock);
    IKVCRecordStream* stream = nullptr;
    ASSERT_TRUE(writer->AddStream(1, 1, 0, &stream));
    for (int i = 0; i < 30; ++i) {
        const std::uint8_t packet[9] = {0, 1, 2, 0, 0, 0, 0, 9, 0xF0};
        ASSERT_TRUE(stream->WriteData(packet, sizeof packet, 1));
        ASSERT_TRUE(clock.Advance(10));
    }
    writer->StopRecord();
    bool opened = false;
    const Bytes all = recordtest::ReadThroughReader(m_path, opened);
    ASSERT_TRUE(opened);
    std::uint32_t last = 0;
    int records = 0;
    for (std::size_t at = 0; at + 20 <= all.size(); ++records) {
        const KVC_RECORD_HEAD head = ReadKVCRecordHead(all.data() + at);
        EXPECT_GE(head.time, last) << "record " << records;
        last = head.time;
        at += 20 + static_cast<std::size_t>(head.length);
    }
    EXPECT_GT(records, 30);
    // Record times count from the start and not from the raw counter, so they must go on growing
    // after the wrap. A clock that merely stopped there would stay near 120 and fail here.
    EXPECT_GE(last, 250u);
}

// While the disk holds the writer's batch, media threads still only copy
// their records into the queue and return.
TEST_F(WriterTest, HeldDiskWriteDoesNotHoldWriteData)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    Hooks().beforeWrite = [&](std::uint32_t, std::uint32_t) {
        // Holds the first write alone. Later writes must pass, also because a promise can be set
        // only once and a second set_value would throw.
        if (first.exchange(false)) {
            entered.set_value();
            released.wait();
        }
    };
    // The test clock stands still: only the hook lets the writer go on.
    recordtest::CRecorderClock clock;
    // Not through Start: that waits for the end of the first pass, which the hook is holding up.
    IKVCRecordFactory* writer = nullptr;
    ASSERT_TRUE(CreateKVCRecordFactory(&writer, nullptr));
    ASSERT_TRUE(writer->StartRecord(m_path.c_str(), nullptr));
    // The writer's first pass writes the first mark and stops in the hook.
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

    std::atomic<int> written{0};
    std::atomic<bool> done{false};
    std::vector<Bytes> frames;
    // The length repeats after 50 frames and the fill byte after 256, so all 2000 frames differ
    // and the comparison at the end also proves their order.
    for (int i = 0; i < 2000; ++i)
        frames.emplace_back(static_cast<std::size_t>(200 + i % 50), static_cast<std::uint8_t>(i));
    std::thread media([&] {
        IKVCRecordStream* stream = nullptr;
        if (writer->AddStream(0, 9, 0, &stream)) {
            for (const Bytes& f : frames)
                written += stream->WriteData(f.data(), static_cast<std::uint32_t>(f.size()), 0) ? 1 : 0;
            stream->EndStream();
        }
        done = true;
    });
    // Waits with a limit instead of joining at once, so a WriteData that hangs on the disk becomes
    // a failed check and not a test that never ends.
    const bool returned = WaitUntil([&] { return done.load(); }, 5000);
    // Must come before the join: a media thread stuck behind the disk could not finish until the
    // writer is let go.
    release.set_value();
    media.join();
    EXPECT_TRUE(returned) << "WriteData waited for the disk";
    EXPECT_EQ(written, 2000);
    writer->StopRecord();

    bool opened = false;
    EXPECT_EQ(MediaPayloads(opened), frames);
    ExpectIndependentCheck();
}

// Two processes recording into one folder at once each get an index file of
// their own.
TEST_F(WriterTest, TwoProcessesInOneFolderGetTwoIndexFiles)
{
    // The children report on ready that they have started and then block on go until the parent
    // answers. This keeps both recordings open at the same time, without which the second could
    // take the name the first had given up.
    int go[2], ready[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(ready), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        // Forked before this test has made a writer, because a child gets only the thread that
        // called fork.
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            IKVCRecordFactory* writer = nullptr;
            const std::string path = m_dir.File("rec" + std::to_string(c) + ".kvc");
            char byte = 0;
            const bool started = CreateKVCRecordFactory(&writer, nullptr) && writer->StartRecord(path.c_str(), nullptr);
            byte = started ? 1 : 0;
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                ::_exit(3);
            if (writer)
                writer->StopRecord();
            ::_exit(started ? 0 : 2);
        }
    }
    for (int c = 0; c < 2; ++c) {
        char byte = 0;
        // One byte from each child, in whichever order they get there.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 1);
    }
    auto names = recordtest::FilesEndingWith(m_dir.Path(), "_avc.idx");
    // The order in which a folder lists its files is not fixed, nor is which child got which
    // number.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0_avc.idx", "1_avc.idx"}));
    const char bytes[2] = {1, 1};
    // Two bytes, because each child takes one.
    ASSERT_EQ(::write(go[1], bytes, 2), 2);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (int fd : {go[0], go[1], ready[0], ready[1]})
        ::close(fd);
    EXPECT_TRUE(recordtest::FilesEndingWith(m_dir.Path(), ".idx").empty());
    for (int c = 0; c < 2; ++c) {
        bool opened = false;
        recordtest::ReadThroughReader(m_dir.File("rec" + std::to_string(c) + ".kvc"), opened);
        EXPECT_TRUE(opened) << c;
    }
}

// A disk that refuses part of a batch (here a file-size limit, with SIGXFSZ
// ignored, in a child process): the batch is cut off again, so the data area
// keeps whole records and the index only entries of records that are there;
// once the disk takes it, the batch goes out whole.
class FileSizeLimitTest : public WriterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FileSizeLimitTest, CutBatchLeavesWholeRecordsAndAConsistentIndex)
{
    // True: the limit is lifted while the writer still runs. False: it stays until after the stop.
    const bool raiseLater = GetParam();
    constexpr int kFrames = 20;
    constexpr std::size_t kFrameSize = 30000;
    // The limit holds for a whole process, so it is set in a child, where it cannot touch the
    // other tests. The writer is created there as well, since its threads would not survive a
    // fork.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child starts with a copy of the parent's hooks and counters.
        Hooks().Reset();
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Lowers the soft limit alone. The hard limit stays as it was, so the process may raise
        // the soft one again later.
        limit.rlim_cur = 200000;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(10);
        IKVCRecordFactory* writer = nullptr;
        IKVCRecordStream* stream = nullptr;
        if (!CreateKVCRecordFactory(&writer, nullptr) || !writer->StartRecord(m_path.c_str(), nullptr) ||
            !writer->AddStream(0, 3, 0, &stream))
            ::_exit(11);
        // The stream's open record reaches the disk before the big batch.
        const std::uint64_t passes = Hooks().writerPasses;
        // Two passes, because the first one counted may have been under way already when the
        // stream was added; the second surely began after it. No test clock is used here, so the
        // passes run in real time.
        if (!WaitUntil([&] { return Hooks().writerPasses >= passes + 2; }))
            ::_exit(12);
        // 20 records of 30020 bytes are 600400, three times the limit, so the batch cannot fit
        // however little is in the file already.
        for (int i = 0; i < kFrames; ++i) {
            Bytes frame(kFrameSize, static_cast<std::uint8_t>(i));
            frame[0] = i % 5 == 0 ? 1 : 0;
            if (!stream->WriteData(frame.data(), kFrameSize, frame[0]))
                ::_exit(13);
        }
        if (!WaitUntil([] { return Hooks().failedWrites >= 1; }))
            ::_exit(14);
        if (raiseLater) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const std::uint64_t failed = Hooks().failedWrites;
            const std::uint64_t now = Hooks().writerPasses;
            // Two further passes with no new failure mean that the writer tried the kept batch
            // again and the disk took it.
            if (!WaitUntil([&] { return Hooks().writerPasses >= now + 2; }) || Hooks().failedWrites != failed)
                ::_exit(15);
        }
        stream->EndStream();
        writer->StopRecord();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // The child's exit code, 10 to 15, tells which of its steps failed.
    ASSERT_EQ(WEXITSTATUS(status), 0);

    bool opened = false;
    const std::vector<Bytes> payloads = MediaPayloads(opened);
    ASSERT_TRUE(opened) << "the trailer fits below the limit, so the file is finished";
    if (raiseLater) {
        // All 20 frames, each of them once: had the part written before the failure stayed in the
        // file, the second try would have doubled some. The loop compares byte 1 because byte 0
        // holds the key flag.
        ASSERT_EQ(payloads.size(), static_cast<std::size_t>(kFrames));
        for (int i = 0; i < kFrames; ++i)
            EXPECT_EQ(payloads[static_cast<std::size_t>(i)][1], i);
    } else {
        // Six records would have fitted below the limit, but a batch goes out whole or not at all,
        // and the last try at the stop meets the same limit.
        EXPECT_TRUE(payloads.empty());
        EXPECT_LT(std::filesystem::file_size(m_path), 200000u);
    }
    ExpectIndependentCheck();
}

INSTANTIATE_TEST_SUITE_P(DiskTakesItLaterOrNever, FileSizeLimitTest, ::testing::Values(true, false));

}  // namespace
