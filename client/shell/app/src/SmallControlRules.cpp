/*
 * Holds the rules of a few small controls as plain calculations without window calls: log line
 * format, list scroll extent, text search, member order and log window layout. Only CListExtent
 * keeps state between calls.
 */
#include "shell/SmallControlRules.h"

#include <algorithm>
#include <cwchar>

std::wstring FormatLogLine(const std::tm& localTime, const std::wstring& text)
{
    // The stamp is 11 characters, as in "(23:59:59):", plus the terminator.
    wchar_t stamp[32];
    std::wcsftime(stamp, sizeof(stamp) / sizeof(stamp[0]), L"(%H:%M:%S):", &localTime);
    return stamp + text;
}

int CListExtent::OnAdd(int textWidth)
{
    const int width = textWidth + 3 * m_border;
    if (width > m_widest) {
        m_widest = width;
        m_extent = width;
    }
    return m_extent;
}

// Measures again from the remaining items, since the deleted one may have been the widest; with
// none left the extent is 0.
int CListExtent::OnDelete(const std::vector<int>& remainingTextWidths)
{
    m_widest = 0;
    for (int w : remainingTextWidths)
        m_widest = std::max(m_widest, w + 3 * m_border);
    m_extent = m_widest;
    return m_extent;
}

// Folds only A to Z; other bytes must match exactly. An empty pattern is found in any text.
bool StrStrNoCase(const std::string& text, const std::string& pattern)
{
    auto fold = [](std::string s) {
        for (char& c : s) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return s;
    };
    return fold(text).find(fold(pattern)) != std::string::npos;
}

// Members with a user id come first, and among those the ones online; 0 leaves a pair as equal.
int CompareTreeMembers(const CTreeMemberKey& a, const CTreeMemberKey& b)
{
    const bool aHas = a.userId != 0;
    const bool bHas = b.userId != 0;
    if (aHas != bHas)
        return aHas ? -1 : 1;
    if (!aHas)
        return 0;
    if (a.offline != b.offline)
        return a.offline ? 1 : -1;
    return 0;
}

// Buttons are placed from the right edge: with cw 400 and both 80 wide, clearX is 312 and closeX
// 224.
CLogWindowLayout LayoutLogWindow(int cw, int ch, int clearW, int clearH, int closeW, int closeH)
{
    CLogWindowLayout l{};
    l.clearX = cw - 8 - clearW;
    l.clearY = ch - 8 - clearH;
    l.closeX = l.clearX - 8 - closeW;
    l.closeY = ch - 8 - closeH;
    l.listX = 8;
    l.listY = 8;
    l.listW = cw - 16;
    l.listH = ch - 38 - 8;
    return l;
}
