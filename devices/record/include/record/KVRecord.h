#pragma once
// KVRecord: the recording library. It writes recording files from many media
// threads without making them wait for the disk, reads them back with seeks
// that prime the decoders from the last key frame, and finishes a file whose
// recording was cut off. Its objects are made by the factories of
// interfaces/IKVCRecord.h, interfaces/IKVCRead.h and interfaces/IRecover.h;
// the file layout is interfaces/KVCRecordFormat.h.
//
// Threads:
// - writer: StartRecord, AddStream, StopRecord on the owner's thread;
//   WriteData and EndStream on any media thread (they copy into the queue);
//   the writer thread writes batches every 50 ms and calls OnRecordFileFull;
//   the marker thread notes the time table every 50 ms. Both sleep on the
//   suite's clock, so a test clock drives them.
// - reader: every call on its owner's thread; OnReadRecord within Seek.
// - repairer: Open, Start, Release on the owner's thread; the repair and
//   OnRecoverEvent on a thread of its own; GetTotal and GetDone anywhere.
#include <cstdint>

#include "interfaces/IKVCRead.h"
#include "interfaces/IKVCRecord.h"
#include "interfaces/IRecover.h"
#include "interfaces/KVExport.h"

// The setting for how many bytes of records a writer keeps queued while its
// file is full or the disk lags (64 MiB unless set); beyond it WriteData
// refuses. Process-wide; a writer reads it at every WriteData.
constexpr std::uint64_t kKVCDefaultQueueLimit = 64ull << 20;
KVRECORD_API void SetKVCRecordQueueLimit(std::uint64_t bytes);
KVRECORD_API std::uint64_t GetKVCRecordQueueLimit();
