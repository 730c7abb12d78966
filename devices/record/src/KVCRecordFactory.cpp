#include "KVCRecordFactory.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ThreadPriority.h"
#include "record/KVRecord.h"
#include "record/RecordTestHooks.h"

namespace kvrecord {

namespace {

constexpr std::uint32_t kWriteInterval = 50;

void Log(const std::string& path, const char* what)
{
    std::fprintf(stderr, "KVRecord: %s: %s\n", path.c_str(), what);
}

}  // namespace

CKVCRecordFactory::CKVCRecordFactory(IKVCRecordEvent* event) : m_event(event) {}

CKVCRecordFactory::~CKVCRecordFactory() = default;

bool CKVCRecordFactory::StartRecord(const char* path, const std::uint8_t* header24)
{
    if (m_started || !path || !*path)
        return false;
    m_path = path;
    if (header24)
        std::memcpy(m_header, header24, sizeof m_header);

    KVC_FILE_HEAD head;
    std::memcpy(head.owner, m_header, sizeof m_header);
    std::uint8_t bytes[kKVCFileHeadSize];
    WriteKVCFileHead(head, bytes);
    if (!m_file.Open(m_path, std::string("wb")))
        return false;
    if (m_file.Write(bytes, sizeof bytes) != static_cast<int>(sizeof bytes) || !m_indexFile.Create(m_path)) {
        m_file.Close();
        return false;
    }
    m_dataLength = 0;

    // From here StopRecord finishes the file, whatever else fails.
    m_started = true;
    if (!m_marker.Start())
        return false;
    m_stop = false;
    m_wake.Reset();
    return m_writerThread.StartThread();
}

void CKVCRecordFactory::StopRecord()
{
    if (m_started) {
        m_stop = true;
        m_wake.Set();
        m_writerThread.WaitForStop();
        {
            CAutoLock lock(&m_fileLock);
            WriteQueueOut(false);
        }
        const bool indexOk = FinishStreams();
        {
            // What the marker queued meanwhile.
            CAutoLock lock(&m_fileLock);
            WriteQueueOut(false);
        }
        m_marker.Stop();
        if (!FinishFile(m_marker.TakeEntries(), indexOk))
            Log(m_path, "the recording could not be finished; it is left for repair");
    }
    m_file.Close();
    m_indexFile.Remove();
    m_queue.Clear();
    delete this;
}

bool CKVCRecordFactory::AddStream(int kind, std::uint32_t source, std::uint32_t subId, IKVCRecordStream** stream)
{
    if (!stream)
        return false;
    *stream = nullptr;
    if (kind < 0 || !IsKVCMediaKind(static_cast<std::uint32_t>(kind)))
        return false;

    KVC_STREAM_HEAD head;
    head.kind = static_cast<std::uint8_t>(kind);
    head.source = source;
    head.subId = subId;
    {
        CAutoLock lock(&m_sequenceLock);
        std::uint16_t& last = m_sequences[{head.kind, source, subId}];
        head.sequence = ++last;
    }
    head.startTime = m_clock.GetTime();

    std::unique_ptr<CKVCRecordStream> created(new (std::nothrow) CKVCRecordStream(*this, head));
    if (!created)
        return false;
    QueueStreamRecord(KVC_KIND_STREAM_OPEN, head);
    *stream = created.get();
    CAutoLock lock(&m_indexLock);
    m_streams.push_back(std::move(created));
    return true;
}

bool CKVCRecordFactory::IsFileFull()
{
    return m_dataLength.load() >= GetTestHooks().fullLimit.load();
}

bool CKVCRecordFactory::QueueMedia(CKVCRecordStream& stream, const std::uint8_t* data, std::uint32_t length,
                                   std::uint8_t flag)
{
    if (length > kMaxPayloadLength || (!data && length > 0))
        return false;
    const KVC_STREAM_HEAD& s = stream.Head();
    KVC_RECORD_HEAD head;
    head.kind = s.kind;
    head.flag = flag;
    head.sequence = s.sequence;
    head.source = s.source;
    head.subId = s.subId;
    head.time = m_clock.GetTime();
    head.length = static_cast<std::int32_t>(length);
    if (!Queue(head, data, length, IsKVCIndexedKind(s.kind) ? &stream : nullptr, true)) {
        ++GetTestHooks().refusedRecords;
        if (!m_refusalLogged.exchange(true))
            Log(m_path, "records are refused: the queue holds its limit (or memory ran out) until the disk catches up");
        return false;
    }
    return true;
}

void CKVCRecordFactory::QueueStreamClose(CKVCRecordStream& stream)
{
    QueueStreamRecord(KVC_KIND_STREAM_CLOSE, stream.Head());
}

void CKVCRecordFactory::QueueStreamRecord(std::uint8_t kind, const KVC_STREAM_HEAD& stream)
{
    KVC_RECORD_HEAD head;
    head.kind = kind;
    head.flag = stream.kind;
    head.sequence = stream.sequence;
    head.source = stream.source;
    head.subId = stream.subId;
    head.time = m_clock.GetTime();
    Queue(head, nullptr, 0, nullptr, false);
}

bool CKVCRecordFactory::Queue(const KVC_RECORD_HEAD& head, const std::uint8_t* payload, std::uint32_t payloadLength,
                              CKVCRecordStream* indexStream, bool limited)
{
    bool batchReady = false;
    if (!m_queue.Push(head, payload, payloadLength, indexStream, limited, GetKVCRecordQueueLimit(), batchReady))
        return false;
    // A whole batch need not wait for the rest of the 50 ms: at high rates
    // the writer would otherwise sleep while the queue fills to its limit.
    if (batchReady)
        m_wake.Set();
    return true;
}

void CKVCRecordFactory::TakeMark(CTimeMarker& marker)
{
    CAutoLock lock(&m_fileLock);
    // Time and position under one lock: the position is the data end
    // between two batches, and no record written before it is younger than
    // the mark.
    KVC_RECORD_HEAD head;
    head.kind = KVC_KIND_TIME_MARK;
    head.source = DataEnd();
    head.time = m_clock.GetTime();
    Queue(head, nullptr, 0, nullptr, false);
    marker.Append(KVC_TIME_ENTRY{head.time, head.source});
}

void CKVCRecordFactory::WriteLoop()
{
    RaiseCurrentThreadPriority(ThreadPriority::Highest);
    while (!m_stop) {
        ++GetTestHooks().writerPasses;
        if (IsFileFull()) {
            if (!m_fullReported) {
                m_fullReported = true;
                if (m_event)
                    m_event->OnRecordFileFull();
            }
        } else {
            CAutoLock lock(&m_fileLock);
            WriteQueueOut(true);
        }
        m_wake.Wait(kWriteInterval);
    }
}

bool CKVCRecordFactory::WriteQueueOut(bool stopWhenFull)
{
    for (;;) {
        // A full file takes nothing more until StopRecord, even while the
        // media threads keep the queue from running empty.
        if (stopWhenFull && IsFileFull())
            return true;
        std::unique_ptr<CRecordBatch> batch = m_queue.TakeBatch();
        if (!batch)
            return true;
        if (!WriteBatch(*batch)) {
            m_queue.PutBack(std::move(batch));
            return false;
        }
        m_queue.Recycle(std::move(batch));
    }
}

bool CKVCRecordFactory::WriteBatch(const CRecordBatch& batch)
{
    const std::uint32_t start = DataEnd();
    TestHooks& hooks = GetTestHooks();
    if (hooks.beforeWrite)
        hooks.beforeWrite(batch.used, batch.records);
    // Always from the data end: a cut that failed may have left bytes
    // beyond it.
    if (m_file.Seek(start, SEEK_SET) != 0 ||
        m_file.Write(batch.bytes.get(), static_cast<int>(batch.used)) != static_cast<int>(batch.used)) {
        // Whatever part reached the disk goes again, and the index entries
        // wait for it: the batch is retried whole on the next pass.
        ++hooks.failedWrites;
        m_file.SetLength(start);
        if (!m_writeFailureLogged) {
            m_writeFailureLogged = true;
            Log(m_path, "the disk did not take a batch of records; it is retried");
        }
        return false;
    }
    m_dataLength += batch.used;
    // The entries point at the heads as they now stand in the file.
    if (!m_streamsFinished) {
        for (const CRecordBatch::Indexed& r : batch.indexed)
            r.stream->AddIndexEntry(KVC_INDEX_ENTRY{start + r.at, r.time, batch.bytes[r.at + 1]});
    }
    return true;
}

bool CKVCRecordFactory::FinishStreams()
{
    std::vector<std::unique_ptr<CKVCRecordStream>> streams;
    {
        CAutoLock lock(&m_indexLock);
        streams.swap(m_streams);
        m_streamsFinished = true;
    }
    bool ok = true;
    for (const auto& stream : streams) {
        KVC_STREAM_HEAD head = stream->Head();
        const std::vector<KVC_INDEX_ENTRY> entries = stream->TakeEntries();
        head.endTime = m_clock.GetTime();
        head.blockLength = static_cast<std::uint32_t>(kKVCStreamBlockHeadSize + kKVCIndexEntrySize * entries.size());
        ok = m_indexFile.AppendStream(head, entries) && ok;
    }
    ok = m_indexFile.Finish(static_cast<std::uint32_t>(streams.size())) && ok;
    CAutoLock lock(&m_sequenceLock);
    m_sequences.clear();
    return ok;
}

bool CKVCRecordFactory::FinishFile(const std::vector<KVC_TIME_ENTRY>& times, bool indexOk)
{
    CAutoLock lock(&m_fileLock);
    const std::uint32_t end = DataEnd();
    std::vector<std::uint8_t> timeBlock(kKVCTimeHeadSize + kKVCTimeEntrySize * times.size());
    kvc::PutTag(timeBlock.data(), kKVCTimeTag);
    kvc::PutU32(timeBlock.data() + 4, static_cast<std::uint32_t>(times.size()));
    for (std::size_t i = 0; i < times.size(); ++i)
        WriteKVCTimeEntry(times[i], timeBlock.data() + kKVCTimeHeadSize + kKVCTimeEntrySize * i);

    std::uint8_t over[4];
    kvc::PutTag(over, kKVCOverTag);
    const bool written = indexOk && m_file.Seek(end, SEEK_SET) == 0 &&
                         m_file.Write(timeBlock.data(), static_cast<int>(timeBlock.size())) ==
                             static_cast<int>(timeBlock.size()) &&
                         m_indexFile.CopyTo(m_file) && m_file.Write(over, sizeof over) == static_cast<int>(sizeof over);
    const std::uint32_t fileLength = m_file.Tell();
    // A trailer that is not whole must not be dressed as a finished file:
    // then no reader would open it and no repair would accept it. Without
    // the lengths the file stays repairable, with whole records only.
    if (!written || fileLength == 0 || !m_file.SetLength(fileLength)) {
        m_file.SetLength(end);
        return false;
    }
    // D first: a crash between the two writes leaves an unfinished file, not
    // a finished one with D = 0.
    std::uint8_t length[4];
    kvc::PutU32(length, m_dataLength);
    if (m_file.Seek(kKVCDataLengthOffset, SEEK_SET) != 0 || m_file.Write(length, 4) != 4)
        return false;
    kvc::PutU32(length, fileLength);
    return m_file.Seek(kKVCFileLengthOffset, SEEK_SET) == 0 && m_file.Write(length, 4) == 4;
}

}  // namespace kvrecord

bool CreateKVCRecordFactory(IKVCRecordFactory** factory, IKVCRecordEvent* event)
{
    if (!factory)
        return false;
    *factory = new (std::nothrow) kvrecord::CKVCRecordFactory(event);
    return *factory != nullptr;
}
