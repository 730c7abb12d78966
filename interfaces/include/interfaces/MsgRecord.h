#pragma once
// One row of the local message store as the store hands it out: the session
// windows read the latest rows of a contact through
// IDlgMsgNotify::LoadRecentMessages, the history panes read any row. A NULL
// text of the store reads as empty, a NULL number as 0.
#include <cstdint>
#include <string>

struct tagMsgRecord {
    std::uint32_t uid = 0;  // row number of the store
    std::uint32_t fromid = 0;
    std::uint32_t toid = 0;
    std::string datetime;   // "%Y-%m-%d %H:%M:%S", local time
    std::string message;    // ANSI
    std::string fontface;   // ANSI
    std::uint32_t fontsize = 0;   // points
    std::uint32_t fontcolor = 0;  // COLORREF
    std::uint32_t fontflags = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
};
