#pragma once
// The recording reader. Open checks every length, count and offset of the
// file against its bytes before it believes them, so that a recording that
// came by file transfer cannot make it allocate by a count or read outside
// the data area later.
//
// Threads: the owner's, for every call.
#include <cstdint>
#include <vector>

#include "StreamIndex.h"
#include "base/LockedFile.h"
#include "interfaces/IKVCRead.h"

namespace kvrecord {

class CKVCReadFactory final : public IKVCReadFactory {
public:
    CKVCReadFactory() = default;
    CKVCReadFactory(const CKVCReadFactory&) = delete;
    CKVCReadFactory& operator=(const CKVCReadFactory&) = delete;

    bool Open(const char* path, IKVCReadEvent* event) override;
    void Close() override;
    int ReadRecordHeader(KVC_RECORD_HEAD* head) override;
    int ReadRecordData(std::uint8_t* buffer, int length) override;
    bool IsEnd() override;
    bool Seek(std::uint32_t ms) override;
    std::uint32_t GetTotalTime() override;
    std::uint32_t GetCurrentTime() override;

private:
    ~CKVCReadFactory() override = default;

    bool Validate();
    bool ReadTrailer(const std::vector<std::uint8_t>& tail);
    void Replay(std::uint32_t bound);
    void ReplayStream(const CStreamIndex& stream, std::uint32_t bound);
    void MoveTo(std::uint32_t position);
    std::uint32_t DataEnd() const { return static_cast<std::uint32_t>(kKVCFileHeadSize) + m_dataLength; }

    CLockedFile m_file;
    bool m_open = false;
    std::uint32_t m_fileLength = 0;
    std::uint32_t m_dataLength = 0;
    std::uint32_t m_timeCount = 0;
    std::uint32_t m_indexLength = 0;
    std::uint32_t m_streamCount = 0;
    // Kept by the reader itself, so that no read needs to ask the file.
    std::uint32_t m_position = 0;
    std::uint32_t m_currentTime = 0;
    std::vector<CStreamIndex> m_streams;
    std::vector<KVC_TIME_ENTRY> m_times;
    IKVCReadEvent* m_event = nullptr;
    std::vector<std::uint8_t> m_replayBuffer;
};

}  // namespace kvrecord
