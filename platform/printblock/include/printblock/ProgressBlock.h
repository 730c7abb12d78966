#pragma once
// The converter's progress block: four little-endian i32 words that the
// converter writes while it turns a print job into page files and the
// whiteboard polls. The order of writes a reader relies on: per job
// firstIndex, totalPages, state 1; per page k state 2, currentPage k; at the
// end totalPages = currentPage = the page count, state 3. State 4 comes from
// the printing program when it cannot hand the document on. Before the
// converter's first word the printing program shows life while the office
// suite works: state 5, and currentPage counting up every half second, so a
// reader's stall limit counts from the last beat.
#include <cstdint>

namespace kvprint {

enum ProgressWord : int { kFirstIndex = 0, kTotalPages = 1, kCurrentPage = 2, kState = 3 };

enum ProgressState : std::int32_t {
    kIdle = 0,
    kStarted = 1,
    kPageWritten = 2,
    kDone = 3,
    kFailed = 4,
    kConverting = 5
};

// Pages one job may have; a block that claims more names no file.
inline constexpr std::int32_t kMaxJobPages = 4999;

// The page files of a job: "temp_%03d.emf" in the page folder, page k of
// the job numbered firstIndex + k.
inline constexpr wchar_t kPageFileFormat[] = L"temp_%03d.emf";

// One word at a time, each access under the block's lock. A read or write
// that cannot take the lock (or a block that is not open) fails and changes
// nothing.
class IProgressBlock {
public:
    virtual ~IProgressBlock() = default;
    virtual bool IsOpen() const = 0;
    virtual bool Read(ProgressWord word, std::int32_t& value) = 0;
    virtual bool Write(ProgressWord word, std::int32_t value) = 0;
};

}  // namespace kvprint
