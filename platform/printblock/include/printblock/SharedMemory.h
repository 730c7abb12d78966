#pragma once
// The progress block in named shared memory, the same class on both sides:
// the whiteboard, the printing program and the converter. The block and its
// lock are POSIX shared-memory objects of this user ("/<name>.<uid>", 0600);
// an object of another user, or one open to others, is refused. The lock is
// an flock on its own object, so a holder that dies releases it; every wait
// for it ends after one second, which fails that access. Any thread; one
// object is used by one thread at a time.
#include <cstdint>
#include <string>

#include "printblock/ProgressBlock.h"

namespace kvprint {

inline constexpr char kBlockName[] = "ApplicationSpecificSharedMem";
inline constexpr char kLockName[] = "ApplicationSpecificFree";

class CSharedMemory : public IProgressBlock {
public:
    // Other names than the block's own are for tests.
    explicit CSharedMemory(std::string blockName = kBlockName, std::string lockName = kLockName);
    ~CSharedMemory() override;
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    enum class Reset { Keep, OncePerProcess };
    // Creates or opens the block and its lock. With Reset::OncePerProcess the
    // words 1 to 3 are zeroed the first time a block is opened so in this
    // process, never again: a second board must not end a job that a first
    // one follows.
    bool Open(Reset reset = Reset::Keep);
    void Close();
    bool IsOpen() const override { return m_view != nullptr; }
    bool Read(ProgressWord word, std::int32_t& value) override;
    bool Write(ProgressWord word, std::int32_t value) override;

    // "/<name>.<uid>", as the objects are named.
    static std::string ObjectName(const std::string& name);

private:
    bool Lock();
    void Unlock();

    std::string m_blockName, m_lockName;
    int m_lockFd = -1;
    unsigned char* m_view = nullptr;
};

}  // namespace kvprint
