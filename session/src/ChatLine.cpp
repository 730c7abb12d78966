/*
 * Turns a chat line into packet attributes and back, with UTF-8 on the wire and wide text in the
 * program. Both texts read from a packet pass through the lenient decoder, so a peer's malformed
 * bytes become replacement characters instead of failing the line. The time text is a separate
 * helper that shares no state with the rest.
 */
#include "ChatLine.h"

#include "base/TextConv.h"

void WriteChatLine(const tagChatLine& line, CCmdPacket& packet)
{
    packet.PutAttrib("fontface", WCS2UTF8(line.face));
    packet.PutAttribUL("fontsize", line.size);
    packet.PutAttribUL("fontcolor", line.colour);
    packet.PutAttribUL("fontflag", line.flags);
    packet.PutAttrib("msg", WCS2UTF8(line.text));
}

tagChatLine ReadChatLine(const CCmdPacket& packet)
{
    tagChatLine line;
    line.face = DecodeUtf8Lenient(packet.GetAttrib("fontface"));
    if (line.face.size() > kChatFaceChars)
        line.face.resize(kChatFaceChars);
    line.size = packet.GetAttribUL("fontsize");
    line.colour = packet.GetAttribUL("fontcolor");
    line.flags = packet.GetAttribUL("fontflag");
    line.text = DecodeUtf8Lenient(packet.GetAttrib("msg"));
    return line;
}

std::wstring DecodeUtf8Lenient(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        // A length of 0 marks a byte that cannot start a sequence: a continuation byte, C0 or C1
        // (overlong forms alone), or F5 and above (beyond U+10FFFF).
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        }
        // The length is checked before the loop reads ahead, so a sequence cut off at the end
        // stays inside the text.
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms and surrogates have well-formed bytes but are no valid UTF-8: E0 80 80
        // gives 0, below the minimum of 0x800.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(L'\uFFFD');
            // One byte is skipped, not the claimed length, so valid text after a broken start
            // survives: E2 82 41 gives two U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return out;
}

std::string ChatTimeText(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}
