#pragma once
// One stream of a writer: its index head and the index entries of its
// records. The writer owns it from AddStream to StopRecord.
//
// Threads: WriteData and EndStream on any media thread; AddIndexEntry on the
// writer thread; TakeEntries in StopRecord.
#include <cstdint>
#include <vector>

#include "LockedList.h"
#include "interfaces/IKVCRecord.h"
#include "interfaces/KVCRecordFormat.h"

namespace kvrecord {

class CKVCRecordFactory;

class CKVCRecordStream final : public IKVCRecordStream {
public:
    CKVCRecordStream(CKVCRecordFactory& writer, const KVC_STREAM_HEAD& head) : m_writer(writer), m_head(head) {}
    ~CKVCRecordStream() = default;
    CKVCRecordStream(const CKVCRecordStream&) = delete;
    CKVCRecordStream& operator=(const CKVCRecordStream&) = delete;

    bool WriteData(const std::uint8_t* data, std::uint32_t length, std::uint8_t flag) override;
    void EndStream() override;

    const KVC_STREAM_HEAD& Head() const { return m_head; }
    void AddIndexEntry(const KVC_INDEX_ENTRY& entry) { m_entries.Append(entry); }
    std::vector<KVC_INDEX_ENTRY> TakeEntries() { return m_entries.Take(); }

private:
    CKVCRecordFactory& m_writer;
    const KVC_STREAM_HEAD m_head;
    CLockedList<KVC_INDEX_ENTRY> m_entries;
};

}  // namespace kvrecord
