#pragma once
// A buffered file stream guarded by its own lock, so that the threads of one
// transfer or recording may share it. Every operation takes the lock and does
// nothing while no file is open (0, or -1 for Seek). Starts with no file open.
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/CritSec.h"
#include "base/KVBaseExport.h"

class KVBASE_API CLockedFile {
public:
    CLockedFile() = default;
    virtual ~CLockedFile();
    CLockedFile(const CLockedFile&) = delete;
    CLockedFile& operator=(const CLockedFile&) = delete;

    // Opens with a standard open mode ("rb", "wb", "r+b", "w+b", ...) unless
    // a file is already open; true only when this call opened one.
    bool Open(const std::wstring& path, const std::wstring& mode);
    bool Open(const std::wstring& path, const char* mode);
    // The same with a path in the ANSI code page, as packets and settings
    // carry it.
    bool Open(const std::string& ansiPath, const std::string& mode);
    void Close();
    bool IsOpen();

    // Bytes read; 0 at the end, on error or when no file is open.
    int Read(void* buffer, int len);
    // Writes and flushes at once; the bytes written, which is less than len
    // (or 0) when the disk refused them.
    int Write(const void* data, int len);
    // origin: SEEK_SET, SEEK_CUR or SEEK_END. 0 on success, -1 on failure.
    int Seek(std::int64_t offset, int origin);
    // The current position; 0 when no file is open or it cannot be read.
    // The callers' formats count in 32 bits: beyond 4 GiB it stays at
    // 0xFFFFFFFF rather than wrapping.
    std::uint32_t Tell();
    std::uint32_t GetPosition() { return Tell(); }
    // The file's length; leaves the position at the start of the file, as
    // callers that read right after asking rely on.
    std::uint32_t GetLength();
    // Cuts the file to length bytes, or extends it with zeros. The position
    // stays where it was: a caller that cut below it seeks before writing.
    // False when no file is open or the file system refused.
    bool SetLength(std::int64_t length);

private:
    bool OpenLocked(const std::string& fsPath, std::string mode);
    static std::uint32_t Clamp32(std::int64_t v);

    CCritSec m_lock;
    std::FILE* m_file = nullptr;
};
