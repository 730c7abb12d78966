#pragma once
// The font the user chats in, section "ChatFont" of "VUVIVI.ini": "fontface",
// "fontsize" (points), "fontcolor" (COLORREF), "fontflags" (bit 0 bold, 1
// italic, 2 underline, 3 strike-out). A setting without a face or a size
// leaves the input's own Tahoma 9 points.
//
// No window; user-interface thread.
#include <string>

struct tagChatFont {
    std::wstring face = L"Tahoma";
    int twips = 180;
    int colour = 0;
    int flags = 0;
    // Face, colour and effects come from the settings (else only face and
    // size are set).
    bool fromSettings = false;
};

inline constexpr std::size_t kChatFontFaceChars = 32;

tagChatFont ReadChatFont(const std::wstring& iniPath);
// The font dialog's choice; the size is stored in whole points, rounded.
void WriteChatFont(const std::wstring& iniPath, const std::wstring& face, int twips, int colour, int flags);
