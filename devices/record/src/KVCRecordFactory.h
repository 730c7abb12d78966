#pragma once
// The recording writer. Media threads only copy their records into the
// queue; the writer thread takes them out in batches under the queue's lock
// and writes each batch with one write under a file lock of its own, which
// the marker takes to read the data end between batches. A batch the disk
// does not take whole is cut off the file again and retried on the next
// pass, so the data area holds whole records only and every index entry
// points at a record that is there.
//
// Locks, in the order they are taken: file lock -> queue lock, file lock ->
// marker lock, file lock -> stream lock; index lock and sequence lock alone.
//
// Threads: see interfaces/IKVCRecord.h.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "IndexFile.h"
#include "KVCRecordStream.h"
#include "RecordClock.h"
#include "RecordQueue.h"
#include "TimeMarker.h"
#include "base/CritSec.h"
#include "base/Event.h"
#include "base/LockedFile.h"
#include "base/Thread.h"
#include "interfaces/IKVCRecord.h"

namespace kvrecord {

// Head and payload of one record stay within this, so that one always fits
// an empty batch.
constexpr std::uint32_t kMaxRecordLength = 524288;
constexpr std::uint32_t kMaxPayloadLength = kMaxRecordLength - kKVCRecordHeadSize;
constexpr std::uint32_t kBatchCapacity = 1048576;

class CKVCRecordFactory final : public IKVCRecordFactory {
public:
    explicit CKVCRecordFactory(IKVCRecordEvent* event);
    CKVCRecordFactory(const CKVCRecordFactory&) = delete;
    CKVCRecordFactory& operator=(const CKVCRecordFactory&) = delete;

    bool StartRecord(const char* path, const std::uint8_t* header24) override;
    void StopRecord() override;
    bool AddStream(int kind, std::uint32_t source, std::uint32_t subId, IKVCRecordStream** stream) override;
    bool IsFileFull() override;

    // For the streams, on any thread.
    bool QueueMedia(CKVCRecordStream& stream, const std::uint8_t* data, std::uint32_t length, std::uint8_t flag);
    void QueueStreamClose(CKVCRecordStream& stream);
    // For the marker: queues a time mark with the data end and hands the
    // marker its TIME entry, both under the file lock.
    void TakeMark(CTimeMarker& marker);

private:
    class CWriterThread : public CThread {
    public:
        explicit CWriterThread(CKVCRecordFactory& writer) : m_writer(writer) {}
        ~CWriterThread() override { WaitForStop(); }

    private:
        void ThreadProcMain() override { m_writer.WriteLoop(); }
        CKVCRecordFactory& m_writer;
    };

    ~CKVCRecordFactory();

    void WriteLoop();
    // Both under the file lock.
    bool WriteQueueOut(bool stopWhenFull);
    bool WriteBatch(const CRecordBatch& batch);
    bool FinishStreams();
    bool FinishFile(const std::vector<KVC_TIME_ENTRY>& times, bool indexOk);
    void QueueStreamRecord(std::uint8_t kind, const KVC_STREAM_HEAD& head);
    bool Queue(const KVC_RECORD_HEAD& head, const std::uint8_t* payload, std::uint32_t payloadLength,
               CKVCRecordStream* indexStream, bool limited);
    std::uint32_t DataEnd() const { return static_cast<std::uint32_t>(kKVCFileHeadSize) + m_dataLength; }

    CWriterThread m_writerThread{*this};
    CRecordQueue m_queue{kBatchCapacity};
    std::atomic<bool> m_refusalLogged{false};

    // The recording file and what has reached it.
    CCritSec m_fileLock;
    CLockedFile m_file;
    std::atomic<std::uint32_t> m_dataLength{0};
    bool m_writeFailureLogged = false;

    // The index writer.
    CCritSec m_indexLock;
    std::vector<std::unique_ptr<CKVCRecordStream>> m_streams;
    // Set once StopRecord has written the index: later batches add no entries.
    std::atomic<bool> m_streamsFinished{false};
    CIndexFile m_indexFile;
    CCritSec m_sequenceLock;
    std::map<std::tuple<std::uint8_t, std::uint32_t, std::uint32_t>, std::uint16_t> m_sequences;

    IKVCRecordEvent* const m_event;
    bool m_fullReported = false;  // writer thread

    CTimeMarker m_marker{*this};
    std::atomic<bool> m_stop{true};
    // Ends the writer's sleep: set by StopRecord and by a queue that holds a
    // whole batch.
    CEvent m_wake;
    bool m_started = false;

    std::string m_path;
    std::uint8_t m_header[kKVCOwnerHeaderSize] = {};
    CRecordClock m_clock;
};

}  // namespace kvrecord
