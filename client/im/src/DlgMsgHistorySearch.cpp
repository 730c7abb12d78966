/*
 * A one-row search bar that turns a chosen range and a typed keyword into one call of the search
 * callback. FillRange keeps the range choice and m_rangeUsers in step, and OnSearch uses the
 * selected index to find the user id. Id 0 stands for everybody.
 */
#include "im/DlgMsgHistorySearch.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/TextConv.h"

namespace {

// Besides the ASCII blanks this counts 0x3000, the full-width space that Chinese input methods
// produce.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f' || c == 0x3000;
}

// Text of blanks alone moves b up to e and gives an empty string; " ab " ends with b = 1 and e = 3
// and gives "ab".
std::wstring Trim(const std::wstring& text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

}  // namespace

// The choice handler keeps a reference to friends, so that tree has to outlive the panel.
CDlgMsgHistorySearch::CDlgMsgHistorySearch(wxWindow* parent, const CFriendTree& friends, Search search)
    : wxPanel(parent, IDD, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL),
      m_onSearch(std::move(search))
{
    m_findLabel = new wxStaticText(this, wxID_ANY, L"查找：");
    m_find = new wxChoice(this, IDC_FIND);
    m_rangeLabel = new wxStaticText(this, wxID_ANY, L"范围：");
    m_range = new wxChoice(this, IDC_RANGE);
    m_keywordLabel = new wxStaticText(this, wxID_ANY, L"关键字：");
    m_keyword = new wxTextCtrl(this, IDC_KEYWORD);
    m_search = new wxButton(this, IDC_SEARCH, L"搜索");
    m_find->Append(L"内容");
    m_find->SetSelection(0);
    FillRange(friends);
    m_search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); });
    // The one thing to look in: a change only fills the range again.
    m_find->Bind(wxEVT_CHOICE, [this, &friends](wxCommandEvent&) { FillRange(friends); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        Arrange();
    });
}

// Both lists must grow together, entry by entry. Groups of two and one friends give four entries:
// everybody at 0, then the friends at 1 to 3. Refilling selects everybody again.
void CDlgMsgHistorySearch::FillRange(const CFriendTree& friends)
{
    m_range->Clear();
    m_rangeUsers.clear();
    m_range->Append(L"全部");
    m_rangeUsers.push_back(0);
    for (const CFriendTree::CGroup& g : friends.Groups())
        for (const FRIEND_RECORD& f : g.friends) {
            m_range->Append(wxString(PA2W(CFriendTree::DisplayName(f))));
            m_rangeUsers.push_back(f.userid);
        }
    m_range->SetSelection(0);
}

// An index outside the list, wxNOT_FOUND included, falls back to 0 and so means everybody.
std::uint32_t CDlgMsgHistorySearch::RangeUser(int entry) const
{
    return entry >= 0 && static_cast<std::size_t>(entry) < m_rangeUsers.size() ? m_rangeUsers[entry] : 0;
}

void CDlgMsgHistorySearch::Arrange()
{
    // One row, the keyword taking what the others leave.
    const wxSize size = GetClientSize();
    const int h = size.y;
    const auto place = [h](wxWindow* w, int x, int width) {
        const int height = std::min(h, std::max(w->GetBestSize().y, 24));
        w->SetSize(x, (h - height) / 2, std::max(width, 1), height);
    };
    // The labels keep their width; the two choices and the keyword share
    // what is left beside the button.
    const int button = 52, labels = 44 + 44 + 58, gaps = 12;
    // A width of 500 leaves 290, split into 72, 101 and, with the rounding rest, 117 for the
    // keyword. It then ends at 444, 4 before the button at 448. The floor of 90 applies below a
    // width of 300.
    const int rest = std::max(size.x - labels - button - gaps, 90);
    const int find = rest * 25 / 100, range = rest * 35 / 100, keyword = rest - find - range;
    int x = 0;
    place(m_findLabel, x, 44);
    x += 44;
    place(m_find, x, find);
    x += find + 4;
    place(m_rangeLabel, x, 44);
    x += 44;
    place(m_range, x, range);
    x += range + 4;
    place(m_keywordLabel, x, 58);
    x += 58;
    place(m_keyword, x, keyword);
    place(m_search, size.x - button, button);
}

void CDlgMsgHistorySearch::OnSearch()
{
    const std::wstring keyword = Trim(m_keyword->GetValue().ToStdWstring());
    if (keyword.empty() || m_find->GetSelection() == wxNOT_FOUND || m_range->GetSelection() == wxNOT_FOUND)
        return;
    if (m_onSearch)
        m_onSearch(RangeUser(m_range->GetSelection()), PW2A(keyword));
}
