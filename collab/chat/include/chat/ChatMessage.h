#pragma once
// The vodozad chat message: what one member typed, in the font it was typed
// in. Members read each other's attributes back into their own lists, so the
// attributes and their order are a wire rule between members; texts travel
// in the ANSI code page.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"

struct CChatFormat {
    std::wstring face;
    int size = 0;
    int colour = 0;  // 0x00BBGGRR
    int flags = 0;   // MSG_BOLD ... MSG_STRIKEOUT
};

struct CChatMessage {
    CChatFormat format;
    std::wstring text;
    // Seconds since 1970 by the server that relayed it; 0 when absent.
    std::uint32_t time = 0;
};

// "fontface", "fontsize", "fontcolor", "fontflag", "msg", in this order.
void WriteChatMessage(const std::wstring& text, const CChatFormat& format, CCmdPacket& packet);
// Missing attributes read 0 or empty.
CChatMessage ReadChatMessage(const CCmdPacket& packet);
