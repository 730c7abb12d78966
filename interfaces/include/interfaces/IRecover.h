#pragma once
// The recording repairer of the recording library: finishes a recording
// file whose recording was cut off. It scans the data area, keeps the whole
// records, rebuilds the TIME table and the index, writes the trailer and the
// lengths, and reports from a thread of its own. Layout of the file:
// interfaces/KVCRecordFormat.h.
//
// Threads: Open, Start and Release on the owner's thread; GetTotal and
// GetDone from any thread; OnRecoverEvent on the repair thread, except the
// states Open reports, which come on the caller's thread.
#include <cstdint>

#include "interfaces/KVExport.h"

// The states of OnRecoverEvent.
enum RECOVER_STATE : int {
    RECOVER_CANNOT_OPEN = 1,   // Open: the file cannot be opened
    RECOVER_NOT_KVC = 2,       // Open: no "KVC " at its start (7 follows)
    RECOVER_SCANNED = 3,       // value: the scan position after a record
    RECOVER_STARTED = 4,       // the repair thread begins
    RECOVER_SCAN_DONE = 5,
    RECOVER_FINISHED = 6,      // the file is a finished recording now
    RECOVER_REFUSED = 7,       // Open: not a recording, head unreadable, or finished
    RECOVER_WRITE_FAILED = 8,  // a write failed: the file stays repairable
};

class KV_INTERFACE IRecoverNotify {
public:
    virtual void OnRecoverEvent(int state, int value) = 0;

protected:
    ~IRecoverNotify() = default;
};

class KV_INTERFACE IRecoverFactory {
public:
    // Opens path (narrow text in the ANSI code page) for reading and writing
    // and accepts it only when it is an unfinished recording.
    virtual bool Open(const char* path, IRecoverNotify* notify) = 0;
    // Closes the file at once (a running repair ends at its next file
    // operation), waits for the repair thread and destroys the repairer.
    // Never from within OnRecoverEvent, which runs on that thread.
    virtual void Release() = 0;
    // Starts the repair of an accepted file; true when it started.
    virtual bool Start() = 0;
    // The file length found by Open.
    virtual int GetTotal() = 0;
    // The scan position reached so far.
    virtual int GetDone() = 0;

protected:
    ~IRecoverFactory() = default;
};

// Creates a repairer; false only when it cannot be made.
KVRECORD_API bool CreateKVCRecoverFactory(IRecoverFactory** factory);
