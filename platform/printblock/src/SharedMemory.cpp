/*
 * Keeps four 32-bit progress words in a POSIX shared memory object that processes of one user can
 * map together. Open checks and maps the block, and keeps a second object open that serves only
 * for its flock. Read and Write take that lock around each single word, so a group of words is not
 * updated as one. Before a successful Open and after Close, both return false.
 */
#include "printblock/SharedMemory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace kvprint {
namespace {

// Four words of 4 bytes each; word 3 fills bytes 12 to 15.
constexpr std::size_t kBlockBytes = 16;

// Ours alone: another user's object, or one others may open, could be
// steered by them.
int OpenOwnObject(const std::string& name)
{
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    // O_CREAT also opens an object that already exists, with the owner and mode it has, so both
    // are checked here. Mode 0600 & 077 is 0 and passes; 0666 & 077 is 066 and is refused.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::atomic<bool> g_resetDone{false};

}  // namespace

CSharedMemory::CSharedMemory(std::string blockName, std::string lockName)
    : m_blockName(std::move(blockName)), m_lockName(std::move(lockName))
{
}

CSharedMemory::~CSharedMemory()
{
    Close();
}

std::string CSharedMemory::ObjectName(const std::string& name)
{
    return "/" + name + "." + std::to_string(::geteuid());
}

bool CSharedMemory::Open(Reset reset)
{
    if (IsOpen())
        return true;
    m_lockFd = OpenOwnObject(ObjectName(m_lockName));
    if (m_lockFd < 0)
        return false;
    const int fd = OpenOwnObject(ObjectName(m_blockName));
    if (fd < 0) {
        Close();
        return false;
    }
    struct stat st {};
    // A new object has size 0, and touching a mapped page beyond the object's end raises SIGBUS.
    // ftruncate fills the added bytes with zeros.
    if (::fstat(fd, &st) != 0 ||
        (static_cast<std::size_t>(st.st_size) < kBlockBytes && ::ftruncate(fd, kBlockBytes) != 0)) {
        ::close(fd);
        Close();
        return false;
    }
    void* view = ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED) {
        Close();
        return false;
    }
    m_view = static_cast<unsigned char*>(view);
    // exchange returns the old flag, so two threads opening at once cannot both reset. m_view has
    // to be set by now, because Write refuses without it.
    if (reset == Reset::OncePerProcess && !g_resetDone.exchange(true))
        for (ProgressWord w : {kState, kCurrentPage, kTotalPages})
            Write(w, 0);
    return true;
}

void CSharedMemory::Close()
{
    if (m_view) {
        ::munmap(m_view, kBlockBytes);
        m_view = nullptr;
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

bool CSharedMemory::Lock()
{
    // A steady clock of its own: the lock is shared with other processes,
    // whose time a test clock of this one does not move.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        // The flock belongs to the open file description, so two objects opened separately exclude
        // each other even within one process.
        if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CSharedMemory::Unlock()
{
    ::flock(m_lockFd, LOCK_UN);
}

bool CSharedMemory::Read(ProgressWord word, std::int32_t& value)
{
    if (!m_view || word < 0 || word > 3 || !Lock())
        return false;
    const unsigned char* p = m_view + 4 * word;
    value =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                  (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
    Unlock();
    return true;
}

bool CSharedMemory::Write(ProgressWord word, std::int32_t value)
{
    if (!m_view || word < 0 || word > 3 || !Lock())
        return false;
    unsigned char* p = m_view + 4 * word;
    const auto v = static_cast<std::uint32_t>(value);
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 4, 3, 2, 1, and
    // Read puts it together the same way.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    Unlock();
    return true;
}

}  // namespace kvprint
