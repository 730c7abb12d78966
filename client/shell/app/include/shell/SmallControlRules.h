#pragma once
// Rules of the shell's small controls that need no window: the line breaking
// of the bulletin static, the user log's line format and horizontal extent,
// and two helpers of the organisation tree.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// Where the bulletin static draws each character, and "..." when the text
// does not fit. Characters are placed from the box's top-left; one that does
// not fit on the line starts the next; when the next line would pass the
// bottom (y + 2 line heights), "..." is drawn where the line ends instead
// and nothing more.
struct CPlacedChar {
    wchar_t ch;
    int x;
    int y;
};
struct CStaticLayout {
    std::vector<CPlacedChar> chars;
    bool ellipsis = false;
    int ellipsisX = 0;
    int ellipsisY = 0;
};
// box: left, top, right, bottom (already moved by the offsets and 13 pixels
// off the right); lineHeight 0 or less: nothing is laid out.
CStaticLayout LayoutStaticText(const std::wstring& text, int left, int top, int right, int bottom, int lineHeight,
                               const std::function<int(wchar_t)>& charWidth);

// "(%H:%M:%S):" and the text, the time as given (local time of adding).
std::wstring FormatLogLine(const std::tm& localTime, const std::wstring& text);

// The user log list's horizontal extent: as wide as its widest line (text
// extent plus three border widths), growing as lines come, shrinking only
// when a line is deleted; emptying keeps it until the next line.
class CListExtent {
public:
    explicit CListExtent(int borderWidth) : m_border(borderWidth) {}
    // The extent to set after adding a line of that text width.
    int OnAdd(int textWidth);
    // After a delete, the text widths of the lines that remain.
    int OnDelete(const std::vector<int>& remainingTextWidths);
    void OnReset() { m_widest = 0; }
    int Extent() const { return m_extent; }

private:
    int m_border;
    int m_widest = 0;
    int m_extent = 0;
};

// Pattern in text, ASCII letters compared without case (other bytes as
// they are); the empty pattern is found in any text.
bool StrStrNoCase(const std::string& text, const std::string& pattern);

// Order of organisation-tree members: with a user id before without; among
// those with one, online before offline; equal otherwise. <0, 0, >0.
struct CTreeMemberKey {
    std::uint32_t userId = 0;
    bool offline = false;
};
int CompareTreeMembers(const CTreeMemberKey& a, const CTreeMemberKey& b);

// Where the user log window puts its controls in a client area of cw x ch:
// "清空" at the bottom right, 8 pixels in; "关闭" 8 pixels left of it at the
// same height; the list filling (8, 8) to (cw - 8, ch - 38). The buttons
// keep their sizes.
struct CLogWindowLayout {
    int listX, listY, listW, listH;
    int clearX, clearY;
    int closeX, closeY;
};
CLogWindowLayout LayoutLogWindow(int cw, int ch, int clearW, int clearH, int closeW, int closeH);
