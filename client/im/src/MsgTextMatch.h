#pragma once
// The message store's search: whether a stored line holds a keyword, both
// as the ANSI code page's bytes (GBK). A match starts only where a character
// starts, a double-byte character (lead byte 0x81 to 0xFE, then any byte)
// matches only itself, ASCII letters match either case and every other
// character, "%" and "_" among them, matches only itself. An empty keyword
// is held by every line.
//
// Threads: any; no state.
#include <string_view>

bool MsgTextContains(std::string_view text, std::string_view keyword);
