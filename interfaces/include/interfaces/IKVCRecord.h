#pragma once
// The recording writer of the recording library: one writer per recording
// file, one stream per media source, records handed over from whatever thread
// produced them. Layout of the file: interfaces/KVCRecordFormat.h.
//
// Threads: the owner calls StartRecord, AddStream and StopRecord on one
// thread of its own; WriteData and EndStream on any thread, several at once.
// They only copy the record into the writer's queue: the writer's own thread
// writes the queue to the disk every 50 ms, and a marker thread notes the
// time table every 50 ms. OnRecordFileFull runs on the writer thread.
// StopRecord must not run while calls on the writer's streams are under way,
// and never from within OnRecordFileFull (it waits for that thread).
#include <cstdint>

#include "interfaces/KVExport.h"

class KV_INTERFACE IKVCRecordStream {
public:
    // Queues one media record of the stream's kind with the owner's flag
    // byte (the key-frame byte for video). False, and nothing queued, for a
    // payload over 524,268 bytes (a record is at most 524,288), a null
    // pointer with a length, or a queue already holding its limit of bytes.
    virtual bool WriteData(const std::uint8_t* data, std::uint32_t length, std::uint8_t flag) = 0;
    // Queues the stream's close record.
    virtual void EndStream() = 0;

protected:
    ~IKVCRecordStream() = default;
};

class KV_INTERFACE IKVCRecordEvent {
public:
    // The data area reached its full size: called once per writer, the first
    // time the writer thread finds it full. From then on records stay queued
    // until StopRecord, which writes them; the owner stops this writer and
    // starts a new file (from another thread than this one).
    virtual void OnRecordFileFull() = 0;

protected:
    ~IKVCRecordEvent() = default;
};

// It has no release slot: StopRecord destroys the writer.
class KV_INTERFACE IKVCRecordFactory {
public:
    // Creates the recording at path (narrow text in the ANSI code page) with
    // the 24 owner bytes in its head, and its temporary index beside it;
    // starts the writer and marker threads. False when either file cannot
    // be created; the owner then calls StopRecord, which releases the writer.
    virtual bool StartRecord(const char* path, const std::uint8_t* header24) = 0;
    // Writes what is queued, the TIME block, the index and "OVER", fills in
    // the lengths, deletes the temporary index and destroys the writer and
    // its streams. The owner drops its stream pointers before calling it.
    virtual void StopRecord() = 0;
    // kind: 0, 1 or 5 to 255 (2 to 4 are the file's own records). The stream
    // lives until StopRecord; among streams of one kind, source and sub-id
    // the first gets sequence 1, the next 2 and so on.
    virtual bool AddStream(int kind, std::uint32_t source, std::uint32_t subId, IKVCRecordStream** stream) = 0;
    // True once the data area holds 536,870,912 bytes (2^29).
    virtual bool IsFileFull() = 0;

protected:
    ~IKVCRecordFactory() = default;
};

// Creates a writer (its clock started) that reports to event (may be null);
// false only when it cannot be made.
KVRECORD_API bool CreateKVCRecordFactory(IKVCRecordFactory** factory, IKVCRecordEvent* event);
