#pragma once
// A chat line as the two session windows of a pair exchange it: the IM
// "MESSAGE" command's attributes "fontface", "fontsize", "fontcolor",
// "fontflag" and "msg", texts in UTF-8. The peer's window reads them back
// into its own history, so the names and forms are a wire rule between
// clients. Lines come from peers: whatever is missing reads 0 or empty, a
// face keeps at most 32 characters and text that is no UTF-8 shows
// replacement characters.
//
// No window, no state; any thread.
#include <cstdint>
#include <ctime>
#include <string>

#include "base/CmdPacket.h"

struct tagChatLine {
    std::wstring face;
    std::uint32_t size = 0;    // points
    std::uint32_t colour = 0;  // COLORREF
    std::uint32_t flags = 0;   // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    std::wstring text;         // emoticon codes as typed
};

// The longest face a line carries on (a font name's limit).
inline constexpr std::size_t kChatFaceChars = 32;

// The five attributes, in their order.
void WriteChatLine(const tagChatLine& line, CCmdPacket& packet);
tagChatLine ReadChatLine(const CCmdPacket& packet);

// UTF-8 to window text, each byte that starts no valid sequence one U+FFFD.
std::wstring DecodeUtf8Lenient(const std::string& text);

// "%Y-%m-%d %H:%M:%S" of the local time: the time text of the store.
std::string ChatTimeText(std::time_t when);
