// The repairer on recordings cut off at every kind of place: inside the
// head, inside a record, between records, inside the trailer. What it
// accepts it finishes so that the reader hands out exactly the whole records
// before the cut.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RecordTestSupport.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/IRecover.h"
#include "nettest/ChildProcess.h"
#include "record/RecordTestHooks.h"

namespace {

using recordtest::Bytes;
using Events = std::vector<std::pair<int, int>>;

class CRecoverEvents final : public kvrecord::CRecoverEnd {
public:
    Events Get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::atomic<bool> scanned{false};

private:
    void OnState(int state, int value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.emplace_back(state, value);
        if (state == RECOVER_SCANNED)
            scanned = true;
    }

    std::mutex m_mutex;
    Events m_events;
};

// Opens, repairs to the end and releases; the events it reported.
Events Repair(const std::string& path, bool* accepted = nullptr)
{
    CRecoverEvents events;
    IRecoverFactory* repairer = nullptr;
    EXPECT_TRUE(CreateKVCRecoverFactory(&repairer));
    const bool ok = repairer->Open(path.c_str(), &events);
    if (accepted)
        *accepted = ok;
    if (ok) {
        EXPECT_TRUE(repairer->Start());
        EXPECT_NE(events.Wait(20000), 0);
    }
    repairer->Release();
    return events.Get();
}

class RepairTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new nettest::CTempDir;
        recordtest::TwentySeconds made;
        ASSERT_TRUE(recordtest::MakeTwentySecondRecording(s_dir->File("call.kvc"), made));
        s_file = new Bytes(recordtest::ReadFileBytes(s_dir->File("call.kvc")));
        s_records = new std::vector<recordtest::RecordSpan>(
            recordtest::WalkRecords(*s_file, recordtest::DataEndOf(*s_file)));
    }
    static void TearDownTestSuite()
    {
        delete s_records;
        delete s_file;
        delete s_dir;
    }

    // The end of the last record that lies whole before cut.
    static std::uint32_t WholeEnd(std::uint32_t cut)
    {
        std::uint32_t end = 40;
        for (const auto& r : *s_records) {
            if (r.offset + r.length > cut)
                break;
            end = r.offset + r.length;
        }
        return end;
    }

    // Cuts the recording at cut and checks the repair and what the reader
    // then reads.
    void CheckCut(std::uint32_t cut, bool zeroLengths = false)
    {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Bytes& file = *s_file;
        Bytes head(file.begin(), file.begin() + cut);
        if (zeroLengths && cut >= 40) {
            kvc::PutU32(head.data() + 28, 0);
            kvc::PutU32(head.data() + 36, 0);
        }
        // A fresh name each time: a file truncated and written again is
        // written back by the file system at once, and thousands of cuts run.
        const std::string path = s_dir->File("cut" + std::to_string(cut) + ".kvc");
        struct Remove {
            const std::string& path;
            ~Remove() { std::remove(path.c_str()); }
        } remove{path};
        ASSERT_TRUE(recordtest::WriteFileBytes(path, head));
        bool accepted = false;
        const Events events = Repair(path, &accepted);
        if (cut < 40) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(events, (Events{{RECOVER_REFUSED, 0}}));
            EXPECT_EQ(recordtest::ReadFileBytes(path), head);
            return;
        }
        ASSERT_TRUE(accepted);
        const std::uint32_t end = WholeEnd(cut);
        Events expected = {{RECOVER_STARTED, 0}};
        for (const auto& r : *s_records) {
            if (r.offset + r.length > end)
                break;
            expected.emplace_back(RECOVER_SCANNED, static_cast<int>(r.offset + r.length));
        }
        expected.emplace_back(RECOVER_SCAN_DONE, 0);
        expected.emplace_back(RECOVER_FINISHED, 0);
        EXPECT_EQ(events, expected);

        bool opened = false;
        const Bytes read = recordtest::ReadThroughReader(path, opened);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(read == Bytes(file.begin() + 40, file.begin() + end)) << "records differ";
    }

    static inline nettest::CTempDir* s_dir = nullptr;
    static inline Bytes* s_file = nullptr;
    static inline std::vector<recordtest::RecordSpan>* s_records = nullptr;
};

TEST_F(RepairTest, CutsThroughTheHeadAndTheFirstRecords)
{
    ASSERT_GT(s_records->size(), 8u);
    const auto& eighth = (*s_records)[7];
    for (std::uint32_t cut = 0; cut <= eighth.offset + eighth.length + 1; ++cut)
        CheckCut(cut);
}

TEST_F(RepairTest, CutsAtSeededRandomOffsetsOverTheWholeFile)
{
    std::mt19937 random(20240531);
    std::uniform_int_distribution<std::uint32_t> anywhere(40, static_cast<std::uint32_t>(s_file->size() - 1));
    for (int i = 0; i < 150; ++i)
        CheckCut(anywhere(random));
    // Inside the trailer: the scan stops at "TIME", not in it.
    const std::uint32_t dataEnd = recordtest::DataEndOf(*s_file);
    for (std::uint32_t cut : {dataEnd, dataEnd + 1, dataEnd + 19, dataEnd + 20, dataEnd + 600,
                              static_cast<std::uint32_t>(s_file->size() - 1)})
        CheckCut(cut);
    // Finished but for its lengths: cut between the trailer and the head.
    CheckCut(static_cast<std::uint32_t>(s_file->size()), true);
}

TEST_F(RepairTest, FinishedAndForeignFilesAreRefusedUntouched)
{
    const std::string path = s_dir->File("finished.kvc");
    ASSERT_TRUE(recordtest::WriteFileBytes(path, *s_file));
    EXPECT_EQ(Repair(path), (Events{{RECOVER_REFUSED, 0}}));
    EXPECT_TRUE(recordtest::ReadFileBytes(path) == *s_file);

    Bytes foreign(*s_file);
    foreign[0] = 'R';
    ASSERT_TRUE(recordtest::WriteFileBytes(path, foreign));
    EXPECT_EQ(Repair(path), (Events{{RECOVER_NOT_KVC, 0}, {RECOVER_REFUSED, 0}}));
    EXPECT_TRUE(recordtest::ReadFileBytes(path) == foreign);

    EXPECT_EQ(Repair(s_dir->File("missing.kvc")), (Events{{RECOVER_CANNOT_OPEN, 0}}));

    IRecoverFactory* repairer = nullptr;
    ASSERT_TRUE(CreateKVCRecoverFactory(&repairer));
    EXPECT_FALSE(repairer->Start());
    repairer->Release();
}

// Release while the scan runs: it returns, and the file is either finished
// or still repairable, never broken.
TEST_F(RepairTest, ReleaseMidRepair)
{
    const std::uint32_t cut = static_cast<std::uint32_t>(s_file->size() * 9 / 10);
    const std::string path = s_dir->File("released.kvc");
    ASSERT_TRUE(recordtest::WriteFileBytes(path, Bytes(s_file->begin(), s_file->begin() + cut)));
    CRecoverEvents events;
    IRecoverFactory* repairer = nullptr;
    ASSERT_TRUE(CreateKVCRecoverFactory(&repairer));
    ASSERT_TRUE(repairer->Open(path.c_str(), &events));
    EXPECT_EQ(repairer->GetTotal(), static_cast<int>(cut));
    ASSERT_TRUE(repairer->Start());
    ASSERT_TRUE(WaitUntil([&] { return events.scanned.load(); }));
    EXPECT_GT(repairer->GetDone(), 40);
    repairer->Release();

    bool opened = false;
    Bytes read = recordtest::ReadThroughReader(path, opened);
    if (!opened) {
        bool accepted = false;
        const Events again = Repair(path, &accepted);
        ASSERT_TRUE(accepted);
        EXPECT_EQ(again.back(), (std::pair<int, int>{RECOVER_FINISHED, 0}));
        read = recordtest::ReadThroughReader(path, opened);
        ASSERT_TRUE(opened);
    }
    const std::uint32_t end = WholeEnd(cut);
    EXPECT_TRUE(read == Bytes(s_file->begin() + 40, s_file->begin() + end));
}

// A trailer the disk refuses half-way (a file-size limit in a child
// process): state 8, offset 28 as it was, and a second repair finishes it.
TEST_F(RepairTest, FailedWriteLeavesTheFileRepairable)
{
    const auto& r = (*s_records)[s_records->size() / 2];
    const std::uint32_t cut = r.offset + 10;  // inside a head: the trailer overwrites it and goes on
    const std::string path = s_dir->File("limited.kvc");
    Bytes head(s_file->begin(), s_file->begin() + cut);
    kvc::PutU32(head.data() + 28, 0);
    ASSERT_TRUE(recordtest::WriteFileBytes(path, head));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = cut;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(10);
        const Events events = Repair(path);
        ::_exit(!events.empty() && events.back().first == RECOVER_WRITE_FAILED ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const Bytes after = recordtest::ReadFileBytes(path);
    ASSERT_EQ(after.size(), cut);
    EXPECT_EQ(kvc::GetU32(after.data() + 28), 0u);
    EXPECT_TRUE(kvc::IsTag(after.data() + r.offset, "TIME")) << "the trailer was being written";

    bool accepted = false;
    const Events again = Repair(path, &accepted);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(again.back(), (std::pair<int, int>{RECOVER_FINISHED, 0}));
    bool opened = false;
    const Bytes read = recordtest::ReadThroughReader(path, opened);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(read == Bytes(s_file->begin() + 40, s_file->begin() + r.offset));
}

}  // namespace
