/*
 * Builds the navigation bar and turns its input into calls on the owner window. Button clicks rise
 * to the panel, where OnCommand picks the model's method by button id; go and the Return key meet
 * in OnGo, which hands the trimmed address to the owner. ArrangeBar places the children by their
 * index in kButtons.
 */
#include "DlgIEToolBar.h"

#include <wx/statline.h>
#include <wx/stattext.h>

#include "DlgIESync.h"
#include "IESyncImages.h"

namespace {

struct ButtonSpec {
    UINT id;
    int image;
    const wchar_t* tip;
};

// The order is fixed by ArrangeBar: entries 0 to 3 line up from the left, 4 and 5 sit at the right
// edge.
constexpr ButtonSpec kButtons[6] = {
    {CDlgIEToolBar::IDC_BACK, CIESyncImages::BACK, L"后退"},
    {CDlgIEToolBar::IDC_FORWARD, CIESyncImages::FORWARD, L"前进"},
    {CDlgIEToolBar::IDC_STOP, CIESyncImages::STOP, L"停止"},
    {CDlgIEToolBar::IDC_REFRESH, CIESyncImages::REFRESH, L"刷新"},
    {CDlgIEToolBar::IDC_GO, CIESyncImages::GO, L"转到"},
    {CDlgIEToolBar::IDC_CLOSE, CIESyncImages::CLOSE, L"关闭"},
};

// 353 x 32 dialog units of Tahoma 8.
constexpr int kWidth = 530, kHeight = 52;

// Text of blanks alone gives an empty string; past that test the last non-blank must exist. For "
// a.b " first is 2, the last is 4, and 3 characters are kept.
std::wstring Trimmed(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

}  // namespace

// Without wxTE_PROCESS_ENTER the control would not send wxEVT_TEXT_ENTER. Under a parent other
// than the navigation bar, Return does nothing.
CAddrEdit::CAddrEdit(wxWindow* parent, int id)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER)
{
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        if (auto* bar = dynamic_cast<CDlgIEToolBar*>(GetParent()))
            bar->OnGo();
    });
}

CDlgIEToolBar::CDlgIEToolBar(CDlgIESync& owner, const CIESyncImages& images)
    : wxPanel(&owner, IDD, wxDefaultPosition, wxSize(kWidth, kHeight), wxBORDER_NONE), m_owner(owner)
{
    for (int i = 0; i < 6; ++i) {
        const ButtonSpec& spec = kButtons[i];
        auto* b = new CButtonST(this, spec.id, L"", CRect(0, 0, CIESyncImages::kWidth, CIESyncImages::kHeight));
        b->SetIcon(images.Get(spec.image));
        b->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30, true);
        b->CreateToolTip(spec.tip, 100);
        m_buttons[i] = b;
    }
    m_label = new wxStaticText(this, IDC_LABEL, L"地址:", wxPoint(104, 0), wxSize(30, 25), wxALIGN_LEFT);
    m_address = new CAddrEdit(this, IDC_ADDRESS);
    m_line = new wxStaticLine(this, IDC_LINE, wxDefaultPosition, wxSize(kWidth, 2), wxLI_HORIZONTAL);
    // Button events are command events and propagate to the parent, so one handler on the panel
    // serves all six.
    Bind(wxEVT_BUTTON, &CDlgIEToolBar::OnCommand, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        ArrangeBar();
    });
    ArrangeBar();
}

void CDlgIEToolBar::OnCommand(wxCommandEvent& ev)
{
    CIESyncModel& model = m_owner.Model();
    switch (ev.GetId()) {
    case IDC_BACK:
        model.Back();
        break;
    case IDC_FORWARD:
        model.Forward();
        break;
    case IDC_STOP:
        model.Stop();
        break;
    case IDC_REFRESH:
        model.Refresh();
        break;
    case IDC_GO:
        OnGo();
        break;
    case IDC_CLOSE:
        model.CloseCurrentPane();
        break;
    default:
        // Lets an event with an unknown id travel on to the parent window.
        ev.Skip();
        break;
    }
}

void CDlgIEToolBar::OnGo()
{
    const std::wstring address = Trimmed(m_address->GetValue().ToStdWstring());
    if (address.empty())
        return;
    m_owner.Navigate(address);
    // Comes after Navigate, which may have shown another tab, so that typing can go on in the box.
    m_address->SetFocus();
}

// With a bar 530 wide and a label 30 wide, the label covers 104 to 133, the address box starts at
// 136 and is 530 - 52 - 136 = 342 wide, and go and close stand at 480 and 506. GetRight is the
// last pixel inside the label, hence the + 1.
void CDlgIEToolBar::ArrangeBar()
{
    const wxSize client = GetClientSize();
    const int l = 0, t = 0, r = client.x, b = client.y;
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->SetSize(l + 26 * i, t, CIESyncImages::kWidth, CIESyncImages::kHeight);
    m_label->SetSize(l + 104, t, m_label->GetSize().x, 25);
    m_buttons[5]->SetSize(r - 24, t, 24, 24);
    m_buttons[4]->SetSize(r - 50, t, 24, 24);
    const int left = m_label->GetRect().GetRight() + 1 + 2;
    m_address->SetSize(left, t + 3, std::max(0, r - 50 - 2 - left), std::max(0, b - t - 9));
    m_line->SetSize(l, b - 3, r - l, 2);
}
