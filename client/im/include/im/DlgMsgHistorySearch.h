#pragma once
// CDlgMsgHistorySearch (pane 272): the search bar of the history window:
// what to look in ("查找：", only "内容"), whose lines ("范围：": "全部" or one
// contact of the friends tree) and the keyword. "搜索" with a keyword that
// is not only blanks starts the search; Enter and Esc in the bar do nothing.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "im/FriendTree.h"

class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class CDlgMsgHistorySearch : public wxPanel {
public:
    enum : int { IDD = 272, IDC_FIND = 1033, IDC_RANGE = 1034, IDC_KEYWORD = 1066, IDC_SEARCH = 2026 };

    // userid 0: every line; the keyword is narrow ANSI text.
    using Search = std::function<void(std::uint32_t userid, const std::string& keyword)>;

    CDlgMsgHistorySearch(wxWindow* parent, const CFriendTree& friends, Search search);

    void OnSearch();

    wxChoice* Find() const { return m_find; }
    wxChoice* Range() const { return m_range; }
    wxTextCtrl* Keyword() const { return m_keyword; }
    wxButton* SearchButton() const { return m_search; }
    // The user id a range entry stands for.
    std::uint32_t RangeUser(int entry) const;

private:
    void FillRange(const CFriendTree& friends);
    void Arrange();

    Search m_onSearch;
    wxStaticText* m_findLabel = nullptr;
    wxStaticText* m_rangeLabel = nullptr;
    wxStaticText* m_keywordLabel = nullptr;
    wxChoice* m_find = nullptr;
    wxChoice* m_range = nullptr;
    wxTextCtrl* m_keyword = nullptr;
    wxButton* m_search = nullptr;
    std::vector<std::uint32_t> m_rangeUsers;
};
