#pragma once
// One stream's index as read from a recording or rebuilt by a repair.
#include <vector>

#include "interfaces/KVCRecordFormat.h"

namespace kvrecord {

struct CStreamIndex {
    KVC_STREAM_HEAD head;
    std::vector<KVC_INDEX_ENTRY> entries;
};

}  // namespace kvrecord
