/*
 * Builds the grid of drawing buttons and turns their clicks into calls on the board. Each button
 * reports its control number to PressButton, which handles the commands itself and passes the
 * remaining numbers to SelectTool. Tools come from the WBToolButtons table and the other buttons
 * from kExtras, while kGrid alone decides where they stand. The bar remembers the last font, line
 * width, lock and pointer state, which its dialogs and toggles start from.
 */
#include "WBToolBar.h"

#include <wx/fontdlg.h>
#include <wx/menu.h>

#include "WBCanvasWnd.h"
#include "uibase/ButtonST.h"
#include "uibase/LineMenu.h"
#include "whiteboard/WBBarTables.h"

namespace {

// A button that isn't a drawing tool. A null tip means no tooltip; icon is an index into the 28
// pixel list.
struct Extra {
    int control;
    const wchar_t* tip;
    int icon;
};
const Extra kExtras[] = {
    {CWBToolBar::IDC_POINTER, L"指示器", 10},    {CWBToolBar::IDC_CLEAR, L"全部删除", 11},
    {CWBToolBar::IDC_CAPTURE, L"捕捉屏幕", 12},  {CWBToolBar::IDC_FONT, nullptr, 13},
    {CWBToolBar::IDC_LOCK, L"锁定", 14},         {CWBToolBar::IDC_WIDTH, nullptr, 16},
    {CWBToolBar::IDC_ZOOM, L"缩放对象", 17},     {CWBToolBar::IDC_SAVE, L"保存所有", 18},
    {CWBToolBar::IDC_OPEN, L"打开白板文件", 19},
};

// Rows of the grid, by control.
const int kGrid[7][3] = {
    {1621, 1617, 1620}, {1611, 1618, 221}, {1604, 215, 219}, {1619, 227, 244},
    {237, 249, 232},    {1622, 228, 0},    {238, 245, 0},
};

}  // namespace

// font and color are both input and output, and are written only after OK, so a cancelled dialog
// leaves them untouched. A negative height is a size in pixels; zero or a positive one opens the
// dialog at 13. Colours keep red in the low byte: red 255, green 128, blue 0 is 0x0080FF.
bool ChooseBoardFont(wxWindow* parent, WBLogFont& font, WBColor& color)
{
    wxFontData data;
    std::wstring face;
    for (char16_t c : font.faceName) {
        if (!c)
            break;
        face.push_back(static_cast<wchar_t>(c));
    }
    wxFont initial(wxFontInfo(font.height < 0 ? -font.height : 13)
                       .FaceName(face)
                       .Bold(font.weight >= 700)
                       .Italic(font.italic != 0)
                       .Underlined(font.underline != 0));
    // wxFontInfo took the number as points, so the size is set again in pixels: a height of -20
    // gives 20 pixels.
    initial.SetPixelSize(wxSize(0, font.height < 0 ? -font.height : 13));
    data.SetInitialFont(initial);
    data.SetColour(wxColour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    data.EnableEffects(true);
    wxFontDialog dlg(parent, data);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    const wxFontData& got = dlg.GetFontData();
    const wxFont f = got.GetChosenFont();
    // At least 1, so that the stored height stays negative and is read back as pixels next time.
    font.height = -std::max(1, f.GetPixelSize().GetHeight());
    font.weight = f.GetNumericWeight();
    font.italic = f.GetStyle() == wxFONTSTYLE_NORMAL ? 0 : 1;
    font.underline = f.GetUnderlined() ? 1 : 0;
    // Zeroing first, and stopping one short of the end below, keeps the name terminated even when
    // it is cut.
    font.faceName.fill(0);
    const std::wstring name = f.GetFaceName().ToStdWstring();
    for (std::size_t i = 0; i < name.size() && i < font.faceName.size() - 1; ++i)
        font.faceName[i] = static_cast<char16_t>(name[i]);
    const wxColour c = got.GetColour();
    color = static_cast<WBColor>(c.Red() | c.Green() << 8 | c.Blue() << 16);
    return true;
}

int ChooseLineWidth(wxWindow* parent, int current)
{
    return CLineMenu::PopupMenu(parent, 9, current);
}

CWBToolButtons::CWBToolButtons(wxWindow* parent, const wxSize& size, CWBCanvasWnd& board)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size), m_board(board)
{
    SetLabel(L"绘图工具条");
    Hide();
}

// The panel is the button's wx parent and destroys it; m_buttons keeps a plain pointer for lookup
// by control number.
void CWBToolButtons::AddButton(int control, const wchar_t* tip, int icon)
{
    auto* b = new CButtonST(this, static_cast<UINT>(control), L"", CRect(0, 0, 28, 28));
    b->SetIcon(m_board.Images().Icon28(icon));
    b->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30, true);
    if (tip)
        b->CreateToolTip(tip, 100);
    m_buttons[control] = b;
    b->Bind(wxEVT_BUTTON, [this, control](wxCommandEvent&) { PressButton(control); });
}

// Cells are 32 pixels apart, a 28 pixel button and a gap of 4: row 1, column 2 lands at 68, 36. A
// number with no button, such as the zeros in kGrid, leaves its cell empty.
void CWBToolButtons::PlaceButtons(const int* grid, int rows, int cols)
{
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            if (CButtonST* b = Button(grid[row * cols + col]))
                b->SetSize(4 + 32 * col, 4 + 32 * row, 28, 28);
}

CButtonST* CWBToolButtons::Button(int control) const
{
    const auto it = m_buttons.find(control);
    return it == m_buttons.end() ? nullptr : it->second;
}

// Every tool in the table must already have its button, and so must the width and font controls,
// because the lookups here aren't checked for null. A control that isn't in the table leaves the
// board's tool as it is.
void CWBToolButtons::SelectTool(int control)
{
    const WBToolButton* pressed = nullptr;
    for (const WBToolButton& t : WBToolButtons()) {
        Button(t.control)->SetCheck(false);
        if (t.control == control)
            pressed = &t;
    }
    if (!pressed)
        return;
    Button(control)->SetCheck(true);
    m_board.SetTool(pressed->tool);
    // The table says for each tool whether line width and font apply to it, and the two buttons
    // follow.
    Button(CWBToolBar::IDC_WIDTH)->Enable(pressed->widthEnabled);
    Button(CWBToolBar::IDC_FONT)->Enable(pressed->fontEnabled);
}

CWBToolBar::CWBToolBar(wxWindow* parent, CWBCanvasWnd& board) : CWBToolButtons(parent, wxSize(101, 230), board)
{
    for (const WBToolButton& t : WBToolButtons())
        AddButton(t.control, t.tip, t.icon);
    for (const Extra& e : kExtras)
        AddButton(e.control, e.tip, e.icon);
    // Both lookups come after the loops: indexing the map with a control not yet added would
    // insert a null pointer.
    m_buttons[IDC_POINTER]->DrawTransparent();
    // Sets only the look of the button. SelectTool isn't called, so the board isn't told of a tool
    // here.
    m_buttons[1617]->SetCheck(true);
    PlaceButtons();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        PlaceButtons();
    });
}

void CWBToolBar::PlaceButtons()
{
    CWBToolButtons::PlaceButtons(&kGrid[0][0], 7, 3);
}

void CWBToolBar::PressButton(int control)
{
    switch (control) {
    case IDC_POINTER:
        m_pointerShown = !m_pointerShown;
        m_board.Input().ShowPointer(m_pointerShown);
        return;
    case IDC_CLEAR:
        m_board.Engine().ClearPage();
        return;
    case IDC_CAPTURE:
        m_board.Input().StartCapture();
        return;
    case IDC_FONT:
        // The remembered font and the engine's current colour seed the dialog; a cancel changes
        // neither.
        return OnFontButton();
    case IDC_LOCK:
        return OnLockButton();
    case IDC_WIDTH:
        return OnWidthButton();
    case IDC_ZOOM:
        return OnZoomButton();
    case IDC_SAVE:
        return m_board.Input().SaveBoardAs();
    case IDC_OPEN:
        return m_board.Input().OpenBoardFile();
    default:
        return SelectTool(control);
    }
}

void CWBToolBar::OnFontButton()
{
    WBColor color = m_board.Engine().Color();
    if (ChooseBoardFont(this, m_font, color))
        m_board.SetFont(color, m_font);
}

void CWBToolBar::OnWidthButton()
{
    const int w = ChooseLineWidth(this, m_penWidth);
    // Zero means nothing was picked, so the remembered width and the engine's stay in step.
    if (w == 0)
        return;
    m_penWidth = w;
    m_board.Engine().SetPenWidth(w);
}

void CWBToolBar::OnZoomButton()
{
    wxMenu menu;
    // The casts to void give both branches of the conditional one type, as the two menu calls
    // return items that aren't used.
    for (const WBZoomItem& it : WBZoomMenu())
        it.action == kZoomSeparator ? static_cast<void>(menu.AppendSeparator())
                                    : static_cast<void>(menu.Append(it.command, it.text));
    CButtonST* b = Button(IDC_ZOOM);
    // The menu opens at the button's lower left corner, in this panel's coordinates, which is what
    // the popup call expects.
    const wxPoint at = b->GetPosition() + wxPoint(0, b->GetSize().y);
    const int chosen = GetPopupMenuSelectionFromUser(menu, at);
    if (chosen != wxID_NONE)
        ApplyZoomCommand(m_board.Engine(), chosen);
}

void CWBToolBar::OnLockButton()
{
    if (PressLockButton(m_board.Engine(), m_locked))
        SetLocked(m_locked);
}

// Only stores the state and swaps the icon, without calling the engine, so it can be used to show
// a lock state that was set elsewhere.
void CWBToolBar::SetLocked(bool locked)
{
    m_locked = locked;
    CButtonST* b = Button(IDC_LOCK);
    b->SetIcon(m_board.Images().Icon28(LockIcon(locked)));
    // Applied again after the icon change, with the same values as in AddButton.
    b->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30, true);
}
