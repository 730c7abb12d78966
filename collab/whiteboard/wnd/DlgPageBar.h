#pragma once
// The page bar: add, first, previous, the list of pages, next, last and
// the page count; CPageBarModel decides, the bar shows it and hands the
// page commands to the board.
//
// User-interface thread.
#include <optional>

#include <wx/panel.h>

#include "whiteboard/PageBarModel.h"

class CButtonST;
class CWBCanvasWnd;
class wxChoice;
class wxStaticText;

class CDlgPageBar : public wxPanel {
public:
    enum : int {
        IDD = 9021,
        IDC_ADD = 1616,
        IDC_PREV = 1613,
        IDC_NEXT = 1614,
        IDC_LAST = 1585,
        IDC_FIRST = 1584,
        IDC_LEFT_LABEL = 9017,
        IDC_RIGHT_LABEL = 9018,
        IDC_LIST = 9019,
    };

    CDlgPageBar(wxWindow* parent, CWBCanvasWnd& board);

    void SetPageCount(int n);
    void SetCurrentPage(int n);
    void Press(int control);
    const CPageBarModel& Model() const { return m_model; }
    wxChoice* List() const { return m_list; }
    wxStaticText* RightLabel() const { return m_right; }

private:
    void ShowModel();
    void Send(const std::optional<WBPageCommand>& command);
    void PlaceButtons();

    CWBCanvasWnd& m_board;
    CPageBarModel m_model;
    CButtonST* m_buttons[5] = {};
    wxStaticText* m_left = nullptr;
    wxStaticText* m_right = nullptr;
    wxChoice* m_list = nullptr;
};
