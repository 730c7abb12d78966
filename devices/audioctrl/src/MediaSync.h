#pragma once
// The audio library's lock, event, thread and bit-rate classes are the base
// library's, under the names the engine's classes use.
#include "base/AVBitrate.h"
#include "base/CritSec.h"
#include "base/Event.h"
#include "base/Thread.h"

using CMediaLock = CCritSec;
using CMediaAutoLock = CAutoLock;
using CWorkerThread = CThread;

// An auto-reset event, created unsignalled.
class CAutoEvent : public CEvent {
public:
    CAutoEvent() : CEvent(false) {}
};

// Bytes counted on one thread, read as kilobits per second on another. It
// runs on the suite's monotonic millisecond clock: the process's CPU time
// would count only while some thread computes.
class CBitrateMeter {
public:
    void Add(int bytes) { m_meter.OnDeliver(bytes); }
    // 0 when no millisecond has passed since the last reading; the count
    // then goes on.
    double Kbps() { return m_meter.GetBitrate(); }

private:
    AVBitrate m_meter;
};
