#pragma once
// Rules of the shell's small controls that need no window: the user log's
// line format and horizontal extent, and two helpers of the organisation
// tree.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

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
