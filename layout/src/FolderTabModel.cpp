/*
 * Keeps the tab row's data and geometry apart from any window. Changes to the tabs, the style or
 * the measure function run RecalcLayout, which stores rectangles starting at x = 0; the reserved
 * button space and the scroll position are added only through GetScrollOffset. Input methods
 * change the scroll position or return a notify record, and a click leaves the selection alone
 * until SetCurSel is called. Searches and selection use -1 for no tab.
 */
#include "FolderTabModel.h"

bool CFolderTabItem::RegionContains(CPoint p) const
{
    const int h = rect.Height();
    // An empty rectangle is refused first, which also keeps the divisions by h below from dividing
    // by zero.
    if (h <= 0 || p.y < rect.top || p.y >= rect.bottom)
        return false;
    const int t = p.y - rect.top;
    // Both sides move inwards as y grows: by nothing at the top and by kTabOverlap / 2 at half
    // height. This follows the slanted edges and leaves the corners outside.
    const int xl = rect.left + (kTabOverlap * t) / h;
    const int xr = (rect.right - 1) - (kTabOverlap * t) / h;
    return p.x >= xl && p.x < xr;
}

CFolderTabModel::CFolderTabModel(std::uint32_t style) : m_style(style)
{
    SetStyle(style);
}

void CFolderTabModel::SetStyle(std::uint32_t style)
{
    m_style = style;
    // Without buttons nothing is reserved and the row starts at the left edge.
    m_reserved = (style & FTS_BUTTONS) ? 4 * kFolderScrollMetric : 0;
    RecalcLayout();
}

void CFolderTabModel::SetMeasure(Measure measure)
{
    m_measure = std::move(measure);
    RecalcLayout();
}

void CFolderTabModel::RecalcLayout()
{
    int x = 0;
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        CFolderTabItem& tab = m_tabs[i];
        // Without a measure function a character counts as 6 pixels, so a text of four is 24 wide
        // before kTabPadding is added.
        const CSize ext = m_measure ? m_measure(tab.text) : CSize(static_cast<int>(tab.text.size()) * 6, 13);
        // Each tab after the first starts kTabOverlap to the left of the previous tab's right
        // edge, so the slanted sides cross.
        const int left = i == 0 ? 0 : x - kTabOverlap;
        tab.rect = CRect(left, 0, left + ext.cx + kTabPadding, kFolderScrollMetric);
        x = tab.rect.right;
    }
    m_extent = m_reserved + (m_tabs.empty() ? 0 : m_tabs.back().rect.right);
}

int CFolderTabModel::AddTab(void* item, int kind, const std::wstring& text)
{
    CFolderTabItem tab;
    tab.text = text;
    tab.item = item;
    tab.kind = kind;
    // The uid stays with the tab while its index shifts, and removing a tab does not give its uid
    // back.
    tab.uid = m_nextUid++;
    m_tabs.push_back(std::move(tab));
    RecalcLayout();
    return GetItemCount() - 1;
}

// The uid and the flash state are kept, so a tab that is flashing goes on flashing with its new
// text.
bool CFolderTabModel::SetTab(int index, void* item, int kind, const std::wstring& text)
{
    if (index < 0 || index >= GetItemCount())
        return false;
    CFolderTabItem& tab = m_tabs[static_cast<std::size_t>(index)];
    tab.item = item;
    tab.kind = kind;
    tab.text = text;
    RecalcLayout();
    return true;
}

bool CFolderTabModel::RemoveTab(const void* item)
{
    const int index = FindTabByData(item);
    if (index < 0)
        return false;
    m_tabs.erase(m_tabs.begin() + index);
    // Keeps the first visible tab inside the row: with five tabs scrolled to index 4, removing one
    // leaves four and the index becomes 3. An empty row goes back to 0.
    if (m_firstVisible >= GetItemCount())
        m_firstVisible = GetItemCount() > 0 ? GetItemCount() - 1 : 0;
    RecalcLayout();
    return true;
}

void CFolderTabModel::AddTabsFromLines(const std::wstring& lines)
{
    std::size_t start = 0;
    // start may equal the size after a final line break; the rest is then empty and adds no tab.
    // An empty line in the middle does add one: "A\n\nB" gives three tabs, "A\r\nB\n" gives two.
    while (start <= lines.size()) {
        const std::size_t end = lines.find(L'\n', start);
        std::wstring line = lines.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        if (end == std::wstring::npos) {
            if (!line.empty())
                AddTab(nullptr, 0, line);
            break;
        }
        AddTab(nullptr, 0, line);
        start = end + 1;
    }
}

// For a bad index kind is left unchanged. A null result can also mean a tab stored without an
// item, as AddTabsFromLines does.
void* CFolderTabModel::GetTabData(int index, int& kind) const
{
    const CFolderTabItem* tab = GetTab(index);
    if (!tab)
        return nullptr;
    kind = tab->kind;
    return tab->item;
}

int CFolderTabModel::FindTabByKind(int kind) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_tabs[static_cast<std::size_t>(i)].kind == kind)
            return i;
    }
    return -1;
}

// Returns the first match, so of several tabs with the same item, null included, only the lowest
// index is found.
int CFolderTabModel::FindTabByData(const void* item) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_tabs[static_cast<std::size_t>(i)].item == item)
            return i;
    }
    return -1;
}

int CFolderTabModel::FindTabByUid(std::uint32_t uid) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_tabs[static_cast<std::size_t>(i)].uid == uid)
            return i;
    }
    return -1;
}

// The pointer goes into the vector and is good only until a tab is added or removed.
const CFolderTabItem* CFolderTabModel::GetTab(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return &m_tabs[static_cast<std::size_t>(index)];
}

bool CFolderTabModel::SetTabText(int index, const std::wstring& text)
{
    if (index < 0 || index >= GetItemCount())
        return false;
    m_tabs[static_cast<std::size_t>(index)].text = text;
    RecalcLayout();
    return true;
}

int CFolderTabModel::SetCurSel(int index)
{
    if (index < 0 || index >= GetItemCount())
        return -1;
    m_curSel = index;
    return index;
}

int CFolderTabModel::GetScrollOffset() const
{
    const CFolderTabItem* first = GetTab(m_firstVisible);
    // Puts the first visible tab right after the buttons: with 64 reserved and a left edge of 120
    // the offset is -56, and 120 - 56 = 64.
    return m_reserved - (first ? first->rect.left : 0);
}

int CFolderTabModel::HitTest(CPoint p) const
{
    if (p.x < m_reserved)
        return -1;
    // The point is moved into layout coordinates, the reverse of the shift used for drawing. Where
    // two tabs overlap, the loop below returns the lower index.
    const CPoint q(p.x - GetScrollOffset(), p.y);
    // Tabs scrolled out to the left are not on screen and take no clicks.
    for (int i = m_firstVisible; i < GetItemCount(); ++i) {
        if (m_tabs[static_cast<std::size_t>(i)].RegionContains(q))
            return i;
    }
    return -1;
}

// Returns true for each scroll id even when the row is already at its end, so the result says that
// the command was handled, not that something moved.
bool CFolderTabModel::OnScrollCommand(std::uint32_t id)
{
    const int count = GetItemCount();
    switch (id) {
    case FTC_FIRST:
        m_firstVisible = 0;
        return true;
    case FTC_PREV:
        if (m_firstVisible > 0)
            --m_firstVisible;
        return true;
    case FTC_NEXT:
        if (m_firstVisible < count - 1)
            ++m_firstVisible;
        return true;
    case FTC_LAST:
        // The last tab becomes the first visible one, standing alone next to the buttons.
        m_firstVisible = count > 0 ? count - 1 : 0;
        return true;
    default:
        return false;
    }
}

CFolderTabNotify CFolderTabModel::OnLButtonDown(CPoint p) const
{
    const int hit = HitTest(p);
    // A click on the selected tab reports nothing, while OnRButtonDown does report it.
    if (hit < 0 || hit == m_curSel)
        return {};
    return {FTN_TABCHANGED, hit, {}};
}

CFolderTabNotify CFolderTabModel::OnRButtonDown(CPoint p) const
{
    const int hit = HitTest(p);
    if (hit < 0)
        return {};
    return {FTN_RBUTTON, hit, {}};
}

// These commands carry no mouse position, so they refer to the selected tab.
CFolderTabNotify CFolderTabModel::OnNotifyCommand(std::uint32_t id) const
{
    switch (id) {
    case FTC_RBUTTON:
        return {FTN_RBUTTON, m_curSel, {}};
    case FTC_NOTIFY4:
        return {FTN_CMD_34071, m_curSel, {}};
    case FTC_NOTIFY5:
        return {FTN_CMD_34072, m_curSel, {}};
    default:
        return {};
    }
}

bool CFolderTabModel::FlashTab(int index, bool on)
{
    if (index < 0 || index >= GetItemCount())
        return false;
    CFolderTabItem& tab = m_tabs[static_cast<std::size_t>(index)];
    tab.flashing = on;
    // Clearing the colour makes a tab begin in normal text and return to it as soon as flashing is
    // turned off.
    tab.flashColour = 0;
    return true;
}

bool CFolderTabModel::IsFlashing(int index) const
{
    const CFolderTabItem* tab = GetTab(index);
    return tab && tab->flashing;
}

bool CFolderTabModel::OnFlashTimer(int index)
{
    if (index < 0 || index >= GetItemCount())
        return false;
    CFolderTabItem& tab = m_tabs[static_cast<std::size_t>(index)];
    if (!tab.flashing)
        return false;
    // The first tick turns 0 into yellow; after that red and yellow alternate.
    tab.flashColour = tab.flashColour == kFlashYellow ? kFlashRed : kFlashYellow;
    return index >= m_firstVisible;
}

bool CFolderTabModel::GetRenameRect(CRect& rect) const
{
    const CFolderTabItem* tab = GetTab(m_curSel);
    if (!m_renameEnabled || !tab)
        return false;
    rect = tab->rect;
    rect.OffsetRect(m_reserved, 0);
    // The same inset as the label box in DrawTab, so the edit box has the size of the text area.
    rect.DeflateRect(10, 1, 10, 1);
    return true;
}

CFolderTabNotify CFolderTabModel::FinishRename(const std::wstring& text)
{
    if (!GetTab(m_curSel))
        return {};
    // Longer text is cut to kRenameLimit and shorter text is kept whole; empty text is stored too.
    // The result goes out under FTN_DBLCLK with the text filled in.
    const std::wstring cut = text.substr(0, kRenameLimit);
    SetTabText(m_curSel, cut);
    return {FTN_DBLCLK, m_curSel, cut};
}
