#pragma once
// The recording reader of the recording library: validates a finished
// recording file, hands out its records one by one and seeks by time,
// priming the decoders of the indexed streams from their last key frame.
// Layout of the file: interfaces/KVCRecordFormat.h. Recordings arrive by file
// transfer: a file whose lengths, counts or offsets run outside its bytes is
// refused, and no read goes past the data area.
//
// Threads: a reader belongs to its owner's thread; OnReadRecord runs within
// Seek on that thread.
#include <cstdint>

#include "interfaces/KVCRecordFormat.h"
#include "interfaces/KVExport.h"

class KV_INTERFACE IKVCReadEvent {
public:
    // One record replayed by Seek; data null and length 0 for a record
    // without payload. counter starts at the entry of the stream's index
    // where the replay begins and grows by one per record.
    virtual void OnReadRecord(int counter, KVC_RECORD_HEAD* head, std::uint8_t* data, int length) = 0;

protected:
    ~IKVCReadEvent() = default;
};

// A reading loop: IsEnd, ReadRecordHeader, then for a positive length
// ReadRecordData with a buffer of at least that length.
class KV_INTERFACE IKVCReadFactory {
public:
    // Opens path (narrow text in the ANSI code page) for reading, validates
    // it, reads its index and TIME table and positions at the first record;
    // event (may be null) receives the replays of Seek.
    virtual bool Open(const char* path, IKVCReadEvent* event) = 0;
    // Closes the file and destroys the reader, also after a failed Open.
    virtual void Close() = 0;
    // The payload length, the position left at the payload; -1 for a null
    // pointer, at the end of the data area, and for a head that cannot be
    // read, has a negative length or a payload past the data area (the
    // position then moves to the end of the data area).
    virtual int ReadRecordHeader(KVC_RECORD_HEAD* head) = 0;
    // length when exactly length bytes were read into buffer, else -1;
    // never reads past the data area.
    virtual int ReadRecordData(std::uint8_t* buffer, int length) = 0;
    virtual bool IsEnd() = 0;
    // Positions near ms after the start and replays the indexed streams
    // from their last key frame to it; always true.
    virtual bool Seek(std::uint32_t ms) = 0;
    // Last TIME entry's time minus the first's; 0 without entries.
    virtual std::uint32_t GetTotalTime() = 0;
    // Time of the last record head read (or of the seek) after the start.
    virtual std::uint32_t GetCurrentTime() = 0;
    virtual ~IKVCReadFactory() = default;
};

// Creates a reader; false only when it cannot be made.
KVRECORD_API bool CreateKVCReadFactory(IKVCReadFactory** factory);
