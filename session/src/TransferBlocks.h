#pragma once
// The block protocol of the one-to-one transfers and the block ends of the
// sessions. Inside a file channel the receiver asks with a request, offset
// (u32) and length (u32), little-endian, 8 bytes, always for 4096 bytes; the
// sender answers with a block, offset, length n and the n bytes. One request
// is outstanding at a time.
//
// A peer's block counts only when it carries exactly 8 + n bytes, n is 1 to
// 4096, and it answers the outstanding request inside the announced length;
// anything else fails the transfer without a byte written, except a
// well-formed answer to an earlier request (a request is repeated after a
// reconnection), which is dropped. A request under
// 8 bytes is dropped; a read never passes 4096 bytes or the end.
//
// Threads: requests and blocks arrive on the transport's threads; the files
// lock inside (CLockedFile), the counters are atomics.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/LockedFile.h"

inline constexpr std::uint32_t kTransferBlockSize = 4096;
// A file position not known (after a failed read or write).
inline constexpr std::uint64_t kUnknownPosition = ~std::uint64_t{0};
inline constexpr int kTransferRequestSize = 8;

struct tagTransferRequest {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The 8 bytes of a request.
std::string WriteTransferRequest(std::uint32_t offset, std::uint32_t length = kTransferBlockSize);
// False when fewer than 8 bytes came.
bool ReadTransferRequest(const void* data, int len, tagTransferRequest& out);
// A block of the n bytes from offset.
std::string WriteTransferBlock(std::uint32_t offset, const void* bytes, std::uint32_t n);

// A block checked against the outstanding request (offset expected) and the
// announced length; bytes points into the caller's buffer.
struct tagTransferBlock {
    std::uint32_t offset = 0;
    std::uint32_t n = 0;
    const char* bytes = nullptr;
};
bool ReadTransferBlock(const void* data, int len, std::uint32_t expectedOffset, std::uint32_t totalLength,
                       tagTransferBlock& out);

// A well-formed block wholly inside the bytes already taken: the answer to
// a request repeated after a reconnection, dropped without failing.
bool IsStaleBlock(const void* data, int len, std::uint32_t received);

// Where a receiving end stands: the bytes taken and the offset asked for
// last, which the next block must answer.
class CBlockCursor {
public:
    enum class ECheck { Answer, Stale, Refused };

    void Reset(std::uint32_t received)
    {
        m_received = received;
        m_requested = received;
    }
    // The request for the bytes from Received() on.
    std::string NextRequest()
    {
        const std::uint32_t offset = m_received;
        m_requested = offset;
        return WriteTransferRequest(offset);
    }
    ECheck Check(const void* data, int len, std::uint32_t totalLength, tagTransferBlock& block) const
    {
        if (IsStaleBlock(data, len, m_received))
            return ECheck::Stale;
        return ReadTransferBlock(data, len, m_requested, totalLength, block) ? ECheck::Answer : ECheck::Refused;
    }
    // The block was taken: the next one answers only the next request.
    void Take(const tagTransferBlock& block) { Reset(block.offset + block.n); }
    std::uint32_t Received() const { return m_received.load(); }

private:
    std::atomic<std::uint32_t> m_received{0};
    std::atomic<std::uint32_t> m_requested{0};
};

// Transfer speed over a window of windowSeconds (0 or less counts as 1),
// divided by the milliseconds that passed (0 before any).
class CTransferRate {
public:
    explicit CTransferRate(int windowSeconds = 5) : m_windowSeconds(windowSeconds > 0 ? windowSeconds : 1) {}
    void Add(std::uint32_t n);
    double GetRateKBps();
    // kbit/s, what the rows show.
    double GetRate() { return GetRateKBps() * 8; }

private:
    std::mutex m_mutex;
    double m_bytes = 0;
    double m_previousBytes = 0;
    std::uint32_t m_previousMs = 0;
    std::uint32_t m_startTick = 0;  // 0: nothing counted yet
    int m_windowSeconds;
};

// The progress side file beside a cache file ("%s.tmp"): u32 bytes written,
// u32 announced length, both little-endian. An offset is taken only when
// the file carries both and its length is the one announced now.
class CTransferFile {
public:
    virtual ~CTransferFile();
    // Opens (creates when absent) and gives the stored offset for a file of
    // length bytes; 0 when the side file is short, absent or for another
    // length. False when it can be neither opened nor created.
    bool Open(const std::wstring& path, std::uint32_t length, std::uint32_t& offset);
    bool WriteHeader(std::uint32_t received);
    void Close();
    // Closes and deletes the side file.
    void Delete();
    bool IsOpen() { return m_file.IsOpen(); }

private:
    CLockedFile m_file;
    std::wstring m_path;
    std::uint32_t m_length = 0;
};

// The sending file of a transfer (the send session, the offline upload).
// It stays open until its owner closes it, so that a request repeated
// after the last block is answered again.
class CSendFileReader {
public:
    virtual ~CSendFileReader();
    virtual bool Open(const std::wstring& path);
    virtual void Close();
    // One request: a block from the file through SendBlock, nothing for a
    // short request or an offset at or past the end.
    virtual void OnRequest(const void* data, int len);
    virtual std::uint32_t GetSize() { return m_size; }
    virtual std::wstring GetName() { return m_name; }
    bool IsOpen() { return m_isOpen.load(); }

protected:
    // Once the block reaching the end went out.
    virtual void OnComplete() = 0;
    virtual void SendBlock(const void* data, int len) = 0;
    virtual void OnProgress(std::uint32_t position) = 0;

private:
    std::atomic<std::uint32_t> m_size{0};
    std::atomic<bool> m_isOpen{false};
    CLockedFile m_file;
    std::wstring m_name;
    // Reads at offset; the caller holds m_readMutex.
    int ReadLocked(std::uint32_t offset, std::uint32_t want, char* into);

    std::mutex m_readMutex;
    // Under m_readMutex: the stream's position, and the block read ahead
    // (8 bytes of room, then its bytes) with its offset.
    std::uint64_t m_position = kUnknownPosition;
    std::string m_ahead;
    std::uint64_t m_aheadOffset = kUnknownPosition;
};

// A receiving end asking block after block: the cursor, the request for
// the next block and the lock under which one block is checked and taken.
class CBlockRequester {
public:
    virtual ~CBlockRequester();
    // Asks for the next block from Received().
    virtual void RequestNext();
    std::uint32_t Received() { return m_cursor.Received(); }

protected:
    virtual void SendRequest(const void* data, int len) = 0;

    CBlockCursor m_cursor;
    std::recursive_mutex m_blockMutex;
};

// The receiving file of a transfer: the cache file, written block by block.
class CRecvFileWriter : public CBlockRequester {
public:
    enum class EBlock { Written, Complete, Refused, ShortWrite, Ignored };

    virtual ~CRecvFileWriter();
    // Opens the cache file at path for length bytes from start (an existing
    // file of at least start bytes is kept, else it is created empty and
    // the transfer starts at 0). False when it can be neither.
    virtual bool Open(std::uint32_t length, const std::wstring& path, std::uint32_t start);
    virtual void Close();
    // One block from the peer, checked as the header says.
    virtual EBlock OnBlock(const void* data, int len);
    std::uint32_t GetWriterLength() { return m_length.load(); }
    bool IsOpen() { return m_isOpen.load(); }

protected:
    virtual void OnProgress(std::uint32_t received) = 0;

private:
    std::atomic<std::uint32_t> m_length{0};
    std::atomic<bool> m_isOpen{false};
    CLockedFile m_file;
    std::uint64_t m_position = kUnknownPosition;  // under m_blockMutex
};

// The sending end of a block in memory (a rich message).
class CDataBlockSender {
public:
    virtual ~CDataBlockSender();
    virtual bool SetData(const void* bytes, std::uint32_t length);
    virtual void Free();
    virtual void OnRequest(const void* data, int len);
    virtual std::uint32_t GetLength() { return m_length; }
    virtual const char* GetBuffer() { return m_buffer.data(); }

protected:
    virtual void OnComplete() = 0;
    virtual void SendBlock(const void* data, int len) = 0;
    virtual void OnProgress(std::uint32_t position) = 0;

private:
    std::vector<char> m_buffer;
    std::uint32_t m_length = 0;
    std::atomic<bool> m_isActive{false};
    std::atomic<std::uint32_t> m_sent{0};
};

// The receiving end of a block in memory.
class CDataBlockReceiver : public CBlockRequester {
public:
    enum class EBlock { Collected, Complete, Refused, Ignored };

    virtual ~CDataBlockReceiver();
    // A buffer of exactly length bytes; false when it cannot be had.
    virtual bool Allocate(std::uint32_t length);
    virtual void Free();
    virtual EBlock OnBlock(const void* data, int len);
    virtual std::uint32_t GetLength() { return m_length.load(); }
    // Read only once the block is complete (IsActive false).
    virtual const char* GetBuffer() { return m_buffer.data(); }
    virtual bool IsActive() { return m_isActive.load(); }

protected:
    virtual void OnComplete() = 0;
    virtual void OnProgress(std::uint32_t received) = 0;

private:
    std::vector<char> m_buffer;
    std::atomic<std::uint32_t> m_length{0};
    std::atomic<bool> m_isActive{false};
};
