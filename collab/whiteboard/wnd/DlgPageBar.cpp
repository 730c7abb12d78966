/*
 * Turns button presses and list choices into page commands for the board's engine. The model
 * decides: each input goes to it first, then Send redraws the controls from it and passes on the
 * command if there is one. SetPageCount and SetCurrentPage run the other way, updating model and
 * controls without sending anything.
 */
#include "DlgPageBar.h"

#include <wx/choice.h>
#include <wx/stattext.h>

#include "WBCanvasWnd.h"
#include "uibase/ButtonST.h"

namespace {
struct ButtonSpec {
    int control;
    int icon;
    const wchar_t* tip;
};
const ButtonSpec kButtons[5] = {
    {CDlgPageBar::IDC_ADD, 2, L"增加页"},  {CDlgPageBar::IDC_FIRST, 3, L"开始页"},
    {CDlgPageBar::IDC_PREV, 4, L"上一页"}, {CDlgPageBar::IDC_NEXT, 5, L"下一页"},
    {CDlgPageBar::IDC_LAST, 6, L"结束页"},
};
}  // namespace

CDlgPageBar::CDlgPageBar(wxWindow* parent, CWBCanvasWnd& board)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(290, 45)), m_board(board)
{
    wxPanel::Hide();
    for (int i = 0; i < 5; ++i) {
        const ButtonSpec& s = kButtons[i];
        m_buttons[i] = new CButtonST(this, static_cast<UINT>(s.control), L"", CRect(0, 0, 19, 19));
        m_buttons[i]->SetIcon(board.Images().Icon16(s.icon));
        m_buttons[i]->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30, true);
        m_buttons[i]->CreateToolTip(s.tip, 100);
        const int control = s.control;
        m_buttons[i]->Bind(wxEVT_BUTTON, [this, control](wxCommandEvent&) { Press(control); });
    }
    m_left = new wxStaticText(this, IDC_LEFT_LABEL, CPageBarModel::PageLabel(1));
    m_right = new wxStaticText(this, IDC_RIGHT_LABEL, CPageBarModel::PageLabel(1));
    m_list = new wxChoice(this, IDC_LIST);
    m_list->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Send(m_model.Select(m_list->GetSelection())); });
    ShowModel();
    PlaceButtons();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        PlaceButtons();
    });
}

void CDlgPageBar::PlaceButtons()
{
    const wxSize size = GetClientSize();
    const int x0 = 5, y = 13;
    (void)size;
    // In kButtons order this gives x = 5, 29, 108, 187 and 211. The gaps hold the left label (53
    // to 103) and the list (132 to 182); the count label follows at 235.
    const int at[5] = {x0, x0 + 24, x0 + 103, x0 + 182, x0 + 206};
    for (int i = 0; i < 5; ++i)
        m_buttons[i]->SetSize(at[i], y, 19, 19);
    m_left->SetSize(x0 + 48, y, 50, 19);
    m_list->SetSize(x0 + 127, y, 50, -1);
    m_right->SetSize(x0 + 230, y, 50, 19);
}

void CDlgPageBar::ShowModel()
{
    const auto& entries = m_model.Entries();
    // Refilled only when the number of entries changes. New texts under an unchanged count would
    // not show, so the entries must depend on the count alone.
    if (static_cast<int>(m_list->GetCount()) != static_cast<int>(entries.size())) {
        m_list->Clear();
        for (const std::wstring& e : entries)
            m_list->Append(e);
    }
    // Has to follow the refill, since Clear drops the selection. SetSelection raises no
    // wxEVT_CHOICE, so this does not come back through the list's handler.
    m_list->SetSelection(m_model.Selected());
    m_right->SetLabel(m_model.CountLabel());
}

void CDlgPageBar::Send(const std::optional<WBPageCommand>& command)
{
    // Redrawn even without a command, which puts the list back on the model's page when a choice
    // led nowhere.
    ShowModel();
    if (command)
        m_board.Engine().PageCommand(command->op, command->n);
}

void CDlgPageBar::SetPageCount(int n)
{
    m_model.SetPageCount(n);
    ShowModel();
}

void CDlgPageBar::SetCurrentPage(int n)
{
    m_model.SetCurrentPage(n);
    ShowModel();
}

void CDlgPageBar::Press(int control)
{
    switch (control) {
    case IDC_ADD:
        return Send(m_model.Add());
    case IDC_FIRST:
        return Send(m_model.First());
    case IDC_LAST:
        return Send(m_model.Last());
    case IDC_PREV:
        return Send(m_model.Previous());
    case IDC_NEXT:
        return Send(m_model.Next());
    default:
        return;
    }
}
