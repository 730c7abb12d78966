#pragma once
// The repair's scan of a recording's data area and the trailer it rebuilds
// from it. The scan keeps whole records only: it ends at the first head that
// cannot be read whole, has a negative length, runs past the end of the file
// or begins with "TIME" (the file was cut while being finished), so the data
// area ends at the last whole record and the trailer goes there.
//
// Threads: the repair thread.
#include <cstdint>
#include <functional>
#include <vector>

#include "StreamIndex.h"
#include "base/LockedFile.h"

namespace kvrecord {

struct CScanResult {
    // Where the last whole record ends: 40 + D of the repaired file.
    std::uint32_t dataEnd = 0;
    std::vector<KVC_TIME_ENTRY> times;
    std::vector<CStreamIndex> streams;
};

// Scans file (length bytes) from offset 40; progress gets the position after
// each record. Streams that saw no close record end at the last TIME entry's
// time.
void ScanRecords(CLockedFile& file, std::uint32_t length, const std::function<void(std::uint32_t)>& progress,
                 CScanResult& result);

// The TIME block, the INDX block (with the lengths a repair writes: 0) and
// "OVER".
std::vector<std::uint8_t> BuildRepairTrailer(const CScanResult& scan);

}  // namespace kvrecord
