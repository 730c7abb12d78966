/*
 * Maps a chat line to packet attributes and back; the reader also takes "time", which the writer
 * does not set.
 */
#include "chat/ChatMessage.h"

#include "base/TextConv.h"

void WriteChatMessage(const std::wstring& text, const CChatFormat& format, CCmdPacket& packet)
{
    packet.PutAttrib("fontface", PW2A(format.face));
    // Size, colour and flags are signed in CChatFormat but unsigned in the packet, so
    // ReadChatMessage has to cast them back.
    packet.PutAttribUL("fontsize", static_cast<std::uint32_t>(format.size));
    packet.PutAttribUL("fontcolor", static_cast<std::uint32_t>(format.colour));
    packet.PutAttribUL("fontflag", static_cast<std::uint32_t>(format.flags));
    packet.PutAttrib("msg", PW2A(text));
}

CChatMessage ReadChatMessage(const CCmdPacket& packet)
{
    CChatMessage m;
    m.format.face = PA2W(packet.GetAttrib("fontface"));
    m.format.size = static_cast<int>(packet.GetAttribUL("fontsize"));
    m.format.colour = static_cast<int>(packet.GetAttribUL("fontcolor"));
    m.format.flags = static_cast<int>(packet.GetAttribUL("fontflag"));
    m.text = PA2W(packet.GetAttrib("msg"));
    m.time = packet.GetAttribUL("time");
    return m;
}
