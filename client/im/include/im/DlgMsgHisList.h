#pragma once
// CDlgMsgHisList (pane 260): the loaded rows of the history window, 26 a
// page, with the paging buttons "首页", "上页", "下页", "末页" and the red
// page label. The rows and their pages are CMsgHisListModel's; a selected
// row goes to the view pane.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

#include <wx/panel.h>

#include "im/MsgHisListModel.h"
#include "interfaces/GroupRecords.h"

class CButtonST;
class CDlgMsgHisView;
class CImageList;
class CMsgDBManager;
class wxListCtrl;
class wxListEvent;
class wxStaticLine;
class wxStaticText;

// What the list needs of the window around it.
struct CMsgHisListContext {
    CMsgDBManager* store = nullptr;
    std::function<std::uint32_t()> ownId;
    std::function<std::string()> ownName;
    // A work-group member's name.
    CMsgHisListModel::NameOf memberName;
    // A user's name as the history tree shows it; empty when not there.
    CMsgHisListModel::NameOf treeName;
    // The 16 x 16 pictures of the paging buttons (19 to 22); may be null.
    const CImageList* smallImages = nullptr;
};

class CDlgMsgHisList : public wxPanel {
public:
    enum : int {
        IDD = 260,
        IDC_LIST = 1058,
        IDC_FIRST = 1060,
        IDC_PREV = 233,
        IDC_NEXT = 234,
        IDC_LAST = 1059,
        IDC_LABEL = 1066,
        IDC_SEPARATOR = 1102,
    };

    CDlgMsgHisList(wxWindow* parent, CMsgHisListContext context, CDlgMsgHisView& view);

    void LoadConversation(std::uint32_t userid, const std::string& name);
    void LoadGroupHistory(const tagGROUP_ITEM& group);
    void SearchAll(const std::string& text);
    void SearchWith(std::uint32_t userid, const std::string& text);
    void Clear();
    // The paging buttons' commands.
    void OnFirst();
    void OnPrev();
    void OnNext();
    void OnLast();

    const CMsgHisListModel& Model() const { return m_model; }
    wxListCtrl* List() const { return m_list; }
    wxStaticText* Label() const { return m_label; }
    CButtonST* Button(int id) const;
    // The four column texts of a shown row.
    std::wstring CellText(long row, int column) const;
    // Selects the shown row; the view follows.
    void SelectRow(long row);

private:
    void Arrange();
    // The page's rows into the list, the label and the buttons.
    void ShowPage();
    void OnSelected(wxListEvent& ev);

    CMsgHisListContext m_context;
    CDlgMsgHisView& m_view;
    CMsgHisListModel m_model;
    wxListCtrl* m_list = nullptr;
    CButtonST* m_first = nullptr;
    CButtonST* m_prev = nullptr;
    CButtonST* m_next = nullptr;
    CButtonST* m_last = nullptr;
    wxStaticText* m_label = nullptr;
    wxStaticLine* m_separator = nullptr;
};
