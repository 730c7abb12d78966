/*
 * Carries files and memory buffers in numbered-by-offset blocks, with the receiving end setting
 * the pace. A receiver's RequestNext sends an offset, the sender's OnRequest answers with one
 * block, and the receiver's OnBlock checks it against its CBlockCursor, stores it and asks again
 * until the announced length is reached. Sending and progress go out through virtual methods of
 * the derived classes, several of them called with a lock held. Open, SetData or Allocate must
 * succeed before requests or blocks have any effect.
 */
#include "TransferBlocks.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>

#include "base/Clock.h"
#include "base/TextConv.h"
#include "TransferNames.h"

namespace {

// Low byte first whatever the machine's own order: 4096 is appended as 00 10 00 00.
void PutU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void StoreU32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

std::uint32_t GetU32(const unsigned char* p)
{
    // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more does not run
    // into a sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::string WriteTransferRequest(std::uint32_t offset, std::uint32_t length)
{
    std::string out;
    PutU32(out, offset);
    PutU32(out, length);
    return out;
}

bool ReadTransferRequest(const void* data, int len, tagTransferRequest& out)
{
    if (!data || len < kTransferRequestSize)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    out.offset = GetU32(p);
    out.length = GetU32(p + 4);
    return true;
}

std::string WriteTransferBlock(std::uint32_t offset, const void* bytes, std::uint32_t n)
{
    std::string out;
    out.reserve(8 + n);
    PutU32(out, offset);
    PutU32(out, n);
    out.append(static_cast<const char*>(bytes), n);
    return out;
}

bool ReadTransferBlock(const void* data, int len, std::uint32_t expectedOffset, std::uint32_t totalLength,
                       tagTransferBlock& out)
{
    if (!data || len < 8)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    const std::uint32_t offset = GetU32(p);
    const std::uint32_t n = GetU32(p + 4);
    // The sum is taken in 64 bits, so a huge n cannot wrap round to match len.
    if (n == 0 || n > kTransferBlockSize || static_cast<std::uint64_t>(len) != 8ull + n)
        return false;
    // The offset is compared with the total first, which keeps the subtraction from wrapping. With
    // a total of 10000, a block at 8192 may carry at most 1808 bytes.
    if (offset != expectedOffset || offset >= totalLength || n > totalLength - offset)
        return false;
    out.offset = offset;
    out.n = n;
    out.bytes = static_cast<const char*>(data) + 8;
    return true;
}

bool IsStaleBlock(const void* data, int len, std::uint32_t received)
{
    if (!data || len < 8)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    const std::uint32_t offset = GetU32(p);
    const std::uint32_t n = GetU32(p + 4);
    // With 8192 bytes received, a block of 4096 at offset 4096 is stale, while one at 8192 is not.
    // The 64-bit sum keeps an offset near the 32-bit limit from wrapping into the received range.
    return n >= 1 && n <= kTransferBlockSize && static_cast<std::uint64_t>(len) == 8ull + n &&
           static_cast<std::uint64_t>(offset) + n <= received;
}

// --- CTransferRate ---

void CTransferRate::Add(std::uint32_t n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A clock reading of 0 is stored as 1, because 0 means that counting has not begun.
    if (m_startTick == 0)
        m_startTick = std::max<std::uint32_t>(GetTimestamp(), 1);
    m_bytes = m_bytes + n;
}

// Measures the current window together with the one before it, so the rate does not fall to zero
// when a new window starts. For example, 512000 bytes in 2000 ms are 500 KB in 2 s, giving 250.
// Windows change only in this call, and the value returned still covers the window just closed.
double CTransferRate::GetRateKBps()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_startTick == 0)
        return 0;
    const std::uint32_t now = GetTimestamp();
    const std::uint32_t elapsed = now - m_startTick;
    const double bytes = m_bytes + m_previousBytes;
    const std::uint32_t ms = elapsed + m_previousMs;
    if (elapsed > static_cast<std::uint32_t>(m_windowSeconds) * 1000) {
        m_previousBytes = m_bytes;
        m_previousMs = elapsed;
        m_bytes = 0;
        m_startTick = std::max<std::uint32_t>(now, 1);
    }
    return ms == 0 ? 0 : bytes / 1024 / (ms / 1000.0);
}

// --- CTransferFile ---

CTransferFile::~CTransferFile() = default;

bool CTransferFile::Open(const std::wstring& path, std::uint32_t length, std::uint32_t& offset)
{
    m_path = path;
    m_length = length;
    offset = 0;
    // Tried first because this mode keeps the contents; the creating mode below empties the file.
    if (m_file.Open(path, L"r+b")) {
        unsigned char header[8];
        // A stored offset beyond the length is rejected too, so the caller gets a value from 0 to
        // length.
        if (m_file.Read(header, 8) == 8 && GetU32(header + 4) == length && GetU32(header) <= length)
            offset = GetU32(header);
        return true;
    }
    return m_file.Open(path, L"w+b");
}

// Overwrites the same 8 bytes each time, so the side file does not grow with progress.
bool CTransferFile::WriteHeader(std::uint32_t received)
{
    std::string header;
    PutU32(header, received);
    PutU32(header, m_length);
    return m_file.Seek(0, SEEK_SET) == 0 && m_file.Write(header.data(), 8) == 8;
}

void CTransferFile::Close()
{
    m_file.Close();
}

void CTransferFile::Delete()
{
    m_file.Close();
    // The path outlives Close, so Delete also works on a side file closed earlier.
    if (!m_path.empty())
        std::remove(WCS2FSPath(m_path).c_str());
}

// --- CSendFileReader ---

CSendFileReader::~CSendFileReader() = default;

bool CSendFileReader::Open(const std::wstring& path)
{
    if (IsTooLargeToSend(path) || !m_file.Open(path, L"rb"))
        return false;
    m_size = m_file.GetLength();
    m_position = 0;  // GetLength leaves the stream at the start
    m_name = FileNameOfPath(path);
    // Set last: OnRequest tests this flag on other threads and relies on the size being in place.
    m_isOpen = true;
    return true;
}

void CSendFileReader::Close()
{
    m_isOpen = false;
    m_file.Close();
}

int CSendFileReader::ReadLocked(std::uint32_t offset, std::uint32_t want, char* into)
{
    int n = 0;
    // The seek is skipped when the stream already stands at offset. kUnknownPosition lies above
    // every 32-bit offset, so after a failed read the next call has to seek.
    if (m_position == offset || m_file.Seek(offset, SEEK_SET) == 0)
        n = m_file.Read(into, static_cast<int>(want));
    m_position = n > 0 ? offset + static_cast<std::uint64_t>(n) : kUnknownPosition;
    return n;
}

// Answers from the block read ahead if it fits, otherwise from the file, then reads the following
// block. OnProgress, SendBlock and OnComplete run under m_readMutex, which is not recursive, so
// they must not call back into OnRequest on the same thread.
void CSendFileReader::OnRequest(const void* data, int len)
{
    tagTransferRequest request;
    if (!m_isOpen || !ReadTransferRequest(data, len, request))
        return;
    const std::uint32_t size = m_size;
    if (request.offset >= size)
        return;
    // For a size of 10000 and an offset of 8192 this gives 1808; the check above keeps the
    // subtraction from wrapping.
    const std::uint32_t want = std::min({request.length, kTransferBlockSize, size - request.offset});
    // One request at a time: a repeated request may come on another link's
    // thread.
    std::lock_guard<std::mutex> lock(m_readMutex);
    std::string block(8 + want, '\0');
    int n = 0;
    // A shorter request can be served from the front of the stored block, but a longer one goes to
    // the file.
    if (m_ahead.size() >= 8 + want && m_aheadOffset == request.offset) {
        // The block read ahead while the previous one travelled.
        n = static_cast<int>(want);
        std::copy(m_ahead.begin() + 8, m_ahead.begin() + 8 + want, block.begin() + 8);
    } else {
        n = ReadLocked(request.offset, want, block.data() + 8);
    }
    if (n <= 0)
        return;
    // After a short read the block shrinks to the bytes obtained, so its length still equals 8 + n
    // as the receiver demands.
    block.resize(8 + static_cast<std::size_t>(n));
    StoreU32(block.data(), request.offset);
    StoreU32(block.data() + 4, static_cast<std::uint32_t>(n));
    const std::uint32_t end = request.offset + static_cast<std::uint32_t>(n);
    OnProgress(end);
    SendBlock(block.data(), static_cast<int>(block.size()));
    // A repeated request for the last block passes here again, so OnComplete may run more than
    // once.
    if (end == size) {
        OnComplete();
        return;
    }
    // The next request will most likely ask for the block after this one:
    // it is read now, off the round trip.
    const std::uint32_t next = std::min(kTransferBlockSize, size - end);
    m_ahead.resize(8 + next);
    // A partial read ahead is marked unknown and not used; the next request then reads the file
    // itself.
    m_aheadOffset = ReadLocked(end, next, m_ahead.data() + 8) == static_cast<int>(next) ? end : kUnknownPosition;
}

// --- CRecvFileWriter ---

CRecvFileWriter::~CRecvFileWriter() = default;

// Opens the file and sets the cursor but sends nothing; the first request comes from a separate
// RequestNext call.
bool CRecvFileWriter::Open(std::uint32_t length, const std::wstring& path, std::uint32_t start)
{
    bool open = false;
    if (start <= length && m_file.Open(path, L"r+b")) {
        // Resumes only over bytes the file really holds.
        if (m_file.GetLength() >= start && m_file.Seek(start, SEEK_SET) == 0)
            open = true;
        else
            m_file.Close();
    }
    if (!open) {
        // The creating mode empties the file, so an earlier start would leave a gap at the front.
        start = 0;
        open = m_file.Open(path, L"w+b");
    }
    if (!open)
        return false;
    m_length = length;
    m_cursor.Reset(start);
    m_position = start;
    m_isOpen = true;
    return true;
}

void CRecvFileWriter::Close()
{
    m_isOpen = false;
    m_file.Close();
}

CBlockRequester::~CBlockRequester() = default;

void CBlockRequester::RequestNext()
{
    // The cursor notes this offset as the outstanding one. Calling again before a block is taken
    // repeats the same request.
    const std::string request = m_cursor.NextRequest();
    SendRequest(request.data(), static_cast<int>(request.size()));
}

// The lock is recursive, so an answer delivered on this thread from inside RequestNext can be
// handled in a nested call. The cursor has already moved on by then.
CRecvFileWriter::EBlock CRecvFileWriter::OnBlock(const void* data, int len)
{
    // A block is checked and written as one step, so that two answers to
    // one request never both count.
    std::lock_guard<std::recursive_mutex> lock(m_blockMutex);
    if (!m_isOpen)
        return EBlock::Ignored;
    tagTransferBlock block;
    switch (m_cursor.Check(data, len, m_length, block)) {
    case CBlockCursor::ECheck::Stale:
        return EBlock::Ignored;
    case CBlockCursor::ECheck::Refused:
        return EBlock::Refused;
    case CBlockCursor::ECheck::Answer:
        break;
    }
    if ((m_position != block.offset && m_file.Seek(block.offset, SEEK_SET) != 0) ||
        m_file.Write(block.bytes, static_cast<int>(block.n)) != static_cast<int>(block.n)) {
        // The cursor stays where it was, so these bytes do not count as received, and the next
        // write must seek first.
        m_position = kUnknownPosition;
        return EBlock::ShortWrite;
    }
    m_position = static_cast<std::uint64_t>(block.offset) + block.n;
    m_cursor.Take(block);
    const std::uint32_t received = m_cursor.Received();
    // A length of 10000 is reached after blocks of 4096, 4096 and 1808 bytes.
    if (received == m_length) {
        OnProgress(received);
        // The writer's own close: a session's Close ends far more.
        CRecvFileWriter::Close();
        return EBlock::Complete;
    }
    // The block is written: the next request goes out, and the progress is
    // recorded while the next block travels.
    RequestNext();
    OnProgress(received);
    return EBlock::Written;
}

// --- CDataBlockSender ---

CDataBlockSender::~CDataBlockSender() = default;

bool CDataBlockSender::SetData(const void* bytes, std::uint32_t length)
{
    if (!bytes || length == 0)
        return false;
    try {
        // The bytes are copied, so the caller may release its own after this call.
        m_buffer.assign(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_length = length;
    m_isActive = true;
    return true;
}

void CDataBlockSender::Free()
{
    m_isActive = false;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_length = 0;
}

void CDataBlockSender::OnRequest(const void* data, int len)
{
    tagTransferRequest request;
    if (!m_isActive || !ReadTransferRequest(data, len, request) || request.offset >= m_length)
        return;
    const std::uint32_t n = std::min({request.length, kTransferBlockSize, m_length - request.offset});
    // The offset is already known to be below the length, so only a request for zero bytes ends
    // here.
    if (n == 0)
        return;
    const std::string block = WriteTransferBlock(request.offset, m_buffer.data() + request.offset, n);
    // The end of the latest block, not the highest one: a repeated request can move it back.
    m_sent = request.offset + n;
    SendBlock(block.data(), static_cast<int>(block.size()));
    OnProgress(m_sent);
    if (m_sent == m_length)
        OnComplete();
}

// --- CDataBlockReceiver ---

CDataBlockReceiver::~CDataBlockReceiver() = default;

// Readies the buffer without asking for anything; RequestNext starts the transfer.
bool CDataBlockReceiver::Allocate(std::uint32_t length)
{
    try {
        m_buffer.assign(length, '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_length = length;
    m_cursor.Reset(0);
    m_isActive = true;
    return true;
}

void CDataBlockReceiver::Free()
{
    m_isActive = false;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

CDataBlockReceiver::EBlock CDataBlockReceiver::OnBlock(const void* data, int len)
{
    // Checked and copied as one step, as the file writer does.
    std::lock_guard<std::recursive_mutex> lock(m_blockMutex);
    if (!m_isActive)
        return EBlock::Ignored;
    tagTransferBlock block;
    switch (m_cursor.Check(data, len, m_length, block)) {
    case CBlockCursor::ECheck::Stale:
        return EBlock::Ignored;
    case CBlockCursor::ECheck::Refused:
        return EBlock::Refused;
    case CBlockCursor::ECheck::Answer:
        break;
    }
    // Check has made sure that offset + n stays within m_length, which is the size of the buffer.
    std::copy(block.bytes, block.bytes + block.n, m_buffer.begin() + block.offset);
    m_cursor.Take(block);
    OnProgress(m_cursor.Received());
    if (m_cursor.Received() < m_length) {
        RequestNext();
        return EBlock::Collected;
    }
    // Cleared before OnComplete, so the callback may already read the buffer, and later blocks are
    // ignored. The buffer is kept until Free or the next Allocate.
    m_isActive = false;
    OnComplete();
    return EBlock::Complete;
}
