#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "ContentHash.h"
#include "DownloadFile.h"
#include "FileShareTestSupport.h"

namespace {

std::string ChildProgram()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "fileshare_crash_child").string();
}

// Runs the child until it has stored at least `until` bytes and kills it
// there with SIGKILL; the bytes it had stored.
std::uint64_t StoreAndKill(const std::string& cache, const std::string& done, const std::string& source,
                           std::uint64_t until)
{
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        const std::string program = ChildProgram();
        ::execl(program.c_str(), program.c_str(), cache.c_str(), done.c_str(), source.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    std::FILE* lines = ::fdopen(fromChild[0], "r");
    std::uint64_t stored = 0;
    char line[128];
    while (std::fgets(line, sizeof line, lines) != nullptr) {
        unsigned long long n = 0;
        if (std::sscanf(line, "stored %llu", &n) != 1)
            break;
        stored = n;
        if (stored >= until)
            break;
        if (::write(toChild[1], "c", 1) != 1)
            break;
    }
    // Killed while it waits after a block: the part file holds what its
    // last write put there, and no more.
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fclose(lines);
    ::close(toChild[1]);
    return stored;
}

class PartFileCrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(root.N("cache"));
        std::filesystem::create_directory(root.N("done"));
        source = Pattern(8 * 1048576, 77);
        WriteFile(root.N("source"), source);
        CContentHasher hasher;
        FileDigest digest{};
        hasher.Update(source.data(), source.size());
        hasher.Final(digest);
        hash = DigestToText(digest, true);
    }
    std::string Met() const { return root.N("cache/" + hash + ".part.met"); }
    std::string Part() const { return root.N("cache/" + hash + ".part"); }

    // Loads what the killed run left and checks that its gaps hold every
    // byte it had not written, and at most one write's worth more.
    void CheckLeftOver(CDownloadFile& file, std::uint64_t stored)
    {
        ASSERT_TRUE(file.LoadState(FSPath2WCS(Met())));
        std::uint64_t missing = 0;
        for (const auto& gap : file.Gaps())
            missing += gap.second - gap.first + 1;
        EXPECT_GE(missing, source.size() - stored);
        EXPECT_LE(missing - (source.size() - stored), CDownloadFile::kWriteThreshold);
        const std::string written = ReadFile(Part());
        for (std::uint32_t i = 0; i < source.size(); i += 997)
            if (file.IsRangeComplete(i, i, false)) {
                ASSERT_LT(i, written.size());
                ASSERT_EQ(static_cast<std::uint8_t>(written[i]), source[i]) << i;
            }
    }
    void FetchRest(CDownloadFile& file)
    {
        CBlockSource from;
        from.hasPart.assign(file.GetPartCount(), true);
        while (!file.IsStopped() && file.GetStatus() != CDownloadFile::kComplete) {
            std::vector<std::unique_ptr<tagRequestedBlock>> blocks;
            if (!file.PickBlocks(from, blocks, 3))
                break;
            for (auto& block : blocks) {
                file.StoreBlock(block->last - block->first + 1, source.data() + block->first, block->first, block->last,
                                block.get());
                file.DropRequested(block->first, block->last);
            }
        }
    }

    CTempFolder root;
    CFakeDownloadHost host{root.W() + L"cache/", root.W() + L"done"};
    std::vector<std::uint8_t> source;
    std::string hash;
};

TEST_F(PartFileCrash, AKilledDownloadResumesFromItsStateFile)
{
    const std::uint64_t stored = StoreAndKill(root.N("cache/"), root.N("done"), root.N("source"), source.size() / 2);
    ASSERT_GE(stored, source.size() / 2);
    CDownloadFile file(host);
    CheckLeftOver(file, stored);
    FetchRest(file);
    ASSERT_EQ(file.GetStatus(), CDownloadFile::kComplete);
    EXPECT_EQ(ReadFile(root.N("done/crash.bin")), std::string(source.begin(), source.end()));
    EXPECT_FALSE(std::filesystem::exists(Part()));
    EXPECT_FALSE(std::filesystem::exists(Met()));
}

TEST_F(PartFileCrash, AFlippedByteIsRefusedAtTheEnd)
{
    const std::uint64_t stored = StoreAndKill(root.N("cache/"), root.N("done"), root.N("source"), source.size() / 2);
    CDownloadFile file(host);
    CheckLeftOver(file, stored);
    // One byte the state file counts as received changes on the disk.
    std::uint32_t at = 0;
    while (!file.IsRangeComplete(at, at, false))
        at += 4096;
    {
        std::fstream part(Part(), std::ios::in | std::ios::out | std::ios::binary);
        part.seekp(at);
        part.put(static_cast<char>(source[at] ^ 0x01));
    }
    FetchRest(file);
    EXPECT_TRUE(file.IsStopped());
    EXPECT_NE(file.GetStatus(), CDownloadFile::kComplete);
    EXPECT_FALSE(std::filesystem::exists(root.N("done/crash.bin")));
    EXPECT_TRUE(std::filesystem::exists(Met()));
}

}  // namespace
