// Narrow text of packets comes from peers: every conversion must take any
// bytes, in each code page the process may run with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/TextConv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const unsigned kCodePages[] = {936, 950, 65001, 1252};
    SetAnsiCodePage(kCodePages[data[0] % 4]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::wstring wide = PA2W(text);
    PW2A(wide);
    ANSI2UTF8(text);
    UTF82ANSI(text);
    UTF82WCS(text);
    WCS2UTF8(wide);
    UTF162WCS(WCS2UTF16(wide));

    const std::string nulTerminated = text.substr(0, text.find('\0'));
    std::vector<char> dst(8192);
    const int n = UTF8Decode(65001, 936, nulTerminated.c_str(), dst.data());
    if (n < 0 || n > 8192 || dst[static_cast<std::size_t>(n > 0 ? n - 1 : 0)] != '\0')
        __builtin_trap();
    return 0;
}
