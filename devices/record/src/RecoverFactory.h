#pragma once
// The recording repairer: accepts an unfinished recording, scans it on a
// thread of its own and writes the trailer after its last whole record. A
// write that fails ends the repair with state 8 and leaves offset 28 as it
// was, so the file stays repairable.
//
// Threads: see interfaces/IRecover.h.
#include <atomic>
#include <cstdint>

#include "base/LockedFile.h"
#include "base/Thread.h"
#include "interfaces/IRecover.h"

namespace kvrecord {

class CRecoverFactory final : public IRecoverFactory, private CThread {
public:
    CRecoverFactory() = default;

    bool Open(const char* path, IRecoverNotify* notify) override;
    void Release() override;
    bool Start() override;
    int GetTotal() override;
    int GetDone() override;

private:
    ~CRecoverFactory() override = default;

    void ThreadProcMain() override;
    bool Refuse();
    bool WriteTrailer(std::uint32_t dataEnd, const std::vector<std::uint8_t>& trailer);
    void Notify(int state, int value);

    IRecoverNotify* m_notify = nullptr;
    CLockedFile m_file;
    bool m_accepted = false;
    bool m_started = false;
    std::atomic<std::uint32_t> m_total{0};
    std::atomic<std::uint32_t> m_done{0};
};

}  // namespace kvrecord
