// The progress block between processes: objects of this user alone, a lock
// that a dead holder does not keep, and words written in one process read
// in another.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "printblock/PrintQueue.h"
#include "printblock/SharedMemory.h"

using namespace kvprint;

namespace {

// Names of this test's own, so that it runs beside anything using the
// block's real names.
struct CNames {
    CNames()
        : block("kvtest-block-" + std::to_string(::getpid()) + "-" + std::to_string(++serial)),
          lock("kvtest-lock-" + std::to_string(::getpid()) + "-" + std::to_string(serial))
    {
    }
    ~CNames()
    {
        ::shm_unlink(CSharedMemory::ObjectName(block).c_str());
        ::shm_unlink(CSharedMemory::ObjectName(lock).c_str());
    }
    std::string block, lock;
    static inline int serial = 0;
};

mode_t ModeOf(const std::string& object)
{
    struct stat st {};
    return ::stat(("/dev/shm" + object).c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(SharedMemory, ObjectsAreThisUsersAloneAndOthersAreRefused)
{
    CNames n;
    CSharedMemory block(n.block, n.lock);
    ASSERT_TRUE(block.Open());
    EXPECT_EQ(ModeOf(CSharedMemory::ObjectName(n.block)), 0600u);
    EXPECT_EQ(ModeOf(CSharedMemory::ObjectName(n.lock)), 0600u);
    EXPECT_NE(CSharedMemory::ObjectName(n.block).find("." + std::to_string(::geteuid())), std::string::npos);
    block.Close();

    // Open to others: whoever could write it could steer the board.
    ASSERT_EQ(::chmod(("/dev/shm" + CSharedMemory::ObjectName(n.block)).c_str(), 0666), 0);
    CSharedMemory open(n.block, n.lock);
    EXPECT_FALSE(open.Open());
    std::int32_t v = 0;
    EXPECT_FALSE(open.Read(kState, v));
    EXPECT_FALSE(open.Write(kState, 1));

    if (::geteuid() == 0) {
        // Another user's object, though its mode is ours.
        ASSERT_EQ(::chmod(("/dev/shm" + CSharedMemory::ObjectName(n.block)).c_str(), 0600), 0);
        ASSERT_EQ(::chown(("/dev/shm" + CSharedMemory::ObjectName(n.block)).c_str(), 65534, 65534), 0);
        CSharedMemory foreign(n.block, n.lock);
        EXPECT_FALSE(foreign.Open());
    }
}

TEST(SharedMemory, WordsAreLittleEndianAndTheResetComesOncePerProcess)
{
    CNames n;
    {
        CSharedMemory writer(n.block, n.lock);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write(kFirstIndex, 0x01020304));
        ASSERT_TRUE(writer.Write(kTotalPages, 5));
        ASSERT_TRUE(writer.Write(kCurrentPage, 2));
        ASSERT_TRUE(writer.Write(kState, -2));
    }
    const int fd = ::shm_open(CSharedMemory::ObjectName(n.block).c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    unsigned char raw[16] = {};
    ASSERT_EQ(::pread(fd, raw, 16, 0), 16);
    ::close(fd);
    const unsigned char expected[16] = {4, 3, 2, 1, 5, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(raw, expected, 16), 0);

    // The first board of a process zeroes words 1 to 3 (never the first
    // index), a second one leaves a running job alone. Both in a child, a
    // process of its own.
    const pid_t child = ::fork();
    if (child == 0) {
        CSharedMemory first(n.block, n.lock), second(n.block, n.lock);
        std::int32_t w[4] = {};
        bool ok = first.Open(CSharedMemory::Reset::OncePerProcess);
        for (int i = 0; i < 4; ++i)
            ok = ok && first.Read(static_cast<ProgressWord>(i), w[i]);
        ok = ok && w[0] == 0x01020304 && w[1] == 0 && w[2] == 0 && w[3] == 0;
        ok = ok && first.Write(kState, 2) && second.Open(CSharedMemory::Reset::OncePerProcess);
        std::int32_t state = 0;
        ok = ok && second.Read(kState, state) && state == 2;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SharedMemory, AHolderThatDiesReleasesTheLockAndAWaitEndsInASecond)
{
    CNames n;
    CSharedMemory block(n.block, n.lock);
    ASSERT_TRUE(block.Open());
    ASSERT_TRUE(block.Write(kState, 1));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Takes the lock as the block does and never lets go.
        const int fd = ::shm_open(CSharedMemory::ObjectName(n.lock).c_str(), O_RDWR, 0);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        const char c = 1;
        (void)::write(ready[1], &c, 1);
        for (;;)
            ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::int32_t v = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(block.Read(kState, v));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::milliseconds(2500));

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(block.Read(kState, v));
    EXPECT_EQ(v, 1);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(PrintQueue, ResolutionTexts)
{
    struct Case {
        const char* text;
        int quality;
    };
    for (const Case& c : {Case{"100dpi", 100},
                          {"300x300dpi", 300},
                          {"600x300dpi", 600},
                          {"150", 150},
                          {"dpi", 0},
                          {"100dpcm", 0},
                          {"", 0},
                          {"x100dpi", 0},
                          {"100xdpi", 0}})
        EXPECT_EQ(ParseResolution(c.text), c.quality) << c.text;
}

}  // namespace
