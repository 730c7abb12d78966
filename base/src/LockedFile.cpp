/*
 * Wraps a C stdio stream so that threads can share it: work on m_file is done with m_lock held.
 * The Open overloads turn their paths into file-system form and meet in OpenLocked, which takes
 * the lock itself. The lock covers one call at a time, so another thread can move the position
 * between a Seek and the Read that follows it.
 */
#include "base/LockedFile.h"

#include <sys/types.h>
#include <unistd.h>

#include "base/TextConv.h"

CLockedFile::~CLockedFile()
{
    Close();
}

bool CLockedFile::Open(const std::wstring& path, const std::wstring& mode)
{
    return OpenLocked(WCS2FSPath(path), WCS2FSPath(mode));
}

bool CLockedFile::Open(const std::wstring& path, const char* mode)
{
    return OpenLocked(WCS2FSPath(path), mode ? mode : "");
}

bool CLockedFile::Open(const std::string& ansiPath, const std::string& mode)
{
    return OpenLocked(WCS2FSPath(PA2W(ansiPath)), mode);
}

bool CLockedFile::OpenLocked(const std::string& fsPath, std::string mode)
{
    CAutoLock lock(&m_lock);
    // An object that already holds a stream refuses a second Open and keeps the first; Close has
    // to come in between.
    if (m_file || fsPath.empty() || mode.empty())
        return false;
    // Not inherited by the programs this process starts.
    mode += 'e';
    m_file = std::fopen(fsPath.c_str(), mode.c_str());
    return m_file != nullptr;
}

void CLockedFile::Close()
{
    CAutoLock lock(&m_lock);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool CLockedFile::IsOpen()
{
    CAutoLock lock(&m_lock);
    return m_file != nullptr;
}

int CLockedFile::Read(void* buffer, int len)
{
    CAutoLock lock(&m_lock);
    if (!m_file || !buffer || len <= 0)
        return 0;
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(len), m_file);
    // A short read leaves the end-of-file or error flag set; clearing it lets a later Read try
    // again, for instance after the file has grown.
    if (n < static_cast<std::size_t>(len))
        std::clearerr(m_file);
    return static_cast<int>(n);
}

int CLockedFile::Write(const void* data, int len)
{
    CAutoLock lock(&m_lock);
    if (!m_file || !data || len <= 0)
        return 0;
    const std::size_t n = std::fwrite(data, 1, static_cast<std::size_t>(len), m_file);
    // Bytes left in the stream's buffer are not written: a refused flush
    // (disk full, quota) must not count as success.
    if (std::fflush(m_file) != 0) {
        std::clearerr(m_file);
        return 0;
    }
    return static_cast<int>(n);
}

int CLockedFile::Seek(std::int64_t offset, int origin)
{
    CAutoLock lock(&m_lock);
    if (!m_file)
        return -1;
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END)
        return -1;
    // Success is 0, not the new position; Tell gives that.
    return ::fseeko(m_file, static_cast<off_t>(offset), origin) == 0 ? 0 : -1;
}

// Squeezes an offset into 32 bits: ftello's failure value -1 becomes 0, and 5 GiB becomes
// 0xFFFFFFFF.
std::uint32_t CLockedFile::Clamp32(std::int64_t v)
{
    if (v < 0)
        return 0;
    return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

std::uint32_t CLockedFile::Tell()
{
    CAutoLock lock(&m_lock);
    if (!m_file)
        return 0;
    return Clamp32(::ftello(m_file));
}

std::uint32_t CLockedFile::GetLength()
{
    CAutoLock lock(&m_lock);
    // The length is found by seeking to the end, and the position is then left at the start of the
    // file, not where it was before the call.
    if (!m_file || ::fseeko(m_file, 0, SEEK_END) != 0)
        return 0;
    const std::int64_t len = ::ftello(m_file);
    ::fseeko(m_file, 0, SEEK_SET);
    return Clamp32(len);
}

bool CLockedFile::SetLength(std::int64_t length)
{
    CAutoLock lock(&m_lock);
    if (!m_file || length < 0)
        return false;
    // Buffered bytes first, so that none land past the new end afterwards;
    // on a stream being read this drops its read-ahead, which the cut may
    // have made stale.
    if (std::fflush(m_file) != 0) {
        std::clearerr(m_file);
        return false;
    }
    return ::ftruncate(::fileno(m_file), static_cast<off_t>(length)) == 0;
}
