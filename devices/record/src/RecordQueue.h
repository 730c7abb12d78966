#pragma once
// The writer's queue of records waiting for the disk, kept as the batches
// they will be written in: each record is copied once, by the media thread
// that hands it over, to the end of the newest batch (a new one when it does
// not fit), and the writer thread takes whole batches from the front and
// writes each with one write. A batch the disk refused goes back to the
// front and out first on the next pass. The lock is held only while room is
// reserved in a batch and while a batch moves out: the media threads copy
// their records side by side, and the writer waits for the copies still
// going into a batch it took before it writes it.
//
// Threads: any.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/CritSec.h"
#include "interfaces/KVCRecordFormat.h"

namespace kvrecord {

class CKVCRecordStream;

// Records back to back, as they go to the file, and where the ones that get
// an index entry begin.
struct CRecordBatch {
    struct Indexed {
        std::uint32_t at = 0;  // of the record's head within the batch
        std::uint32_t time = 0;
        CKVCRecordStream* stream = nullptr;
    };
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t used = 0;
    std::uint32_t records = 0;
    std::vector<Indexed> indexed;
    // Records whose room is reserved but whose bytes are still being copied.
    std::atomic<int> copying{0};
};

class CRecordQueue {
public:
    explicit CRecordQueue(std::uint32_t batchCapacity) : m_capacity(batchCapacity) {}

    // Appends one record: head, then payloadLength bytes of payload; stream
    // (may be null) gets an index entry for it when it is written. A limited
    // record (media data) is refused when the queue would then hold more
    // than limit bytes; the file's own records always go in, they are 20
    // bytes each. False as well when no storage can be had. batchReady
    // tells whether the queue now holds a whole batch.
    bool Push(const KVC_RECORD_HEAD& head, const std::uint8_t* payload, std::uint32_t payloadLength,
              CKVCRecordStream* stream, bool limited, std::uint64_t limit, bool& batchReady);
    // The oldest batch, its records complete; null when nothing is queued.
    std::unique_ptr<CRecordBatch> TakeBatch();
    // A batch from TakeBatch that could not be written: first again.
    void PutBack(std::unique_ptr<CRecordBatch> batch);
    // A written batch, kept for reuse.
    void Recycle(std::unique_ptr<CRecordBatch> batch);
    void Clear();
    std::uint64_t GetBytes();

private:
    std::unique_ptr<CRecordBatch> NewBatch();

    const std::uint32_t m_capacity;
    CCritSec m_lock;
    std::deque<std::unique_ptr<CRecordBatch>> m_batches;
    std::vector<std::unique_ptr<CRecordBatch>> m_spare;
    std::uint64_t m_bytes = 0;
};

}  // namespace kvrecord
