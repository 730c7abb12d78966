/*
 * Frames a whiteboard call: the constructor sets up the window and its events, and Init then makes
 * the board, with this object as its notify target, and fits it to the client area. Blocks from
 * the board leave through SendWBData to the send callback. A close by the user only hides the
 * window and calls closed; DestroyWindow takes down the board and then the window.
 */
#include "DlgWb.h"

#include <wx/icon.h>
#include <wx/image.h>

namespace {

std::wstring Caption(const std::wstring& peerName)
{
    return L"与 " + peerName + L" 电子白板共享中";
}

}  // namespace

CDlgWb::CDlgWb(wxWindow* parent, const std::wstring& peerName, const std::wstring& iconFile,
               std::function<void(const char*, int)> send, std::function<void()> closed)
    : wxDialog(parent, IDD, Caption(peerName), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX),
      m_send(std::move(send)),
      m_closed(std::move(closed))
{
    SetClientSize(ConvertDialogToPixels(wxSize(kWidthDlu, kHeightDlu)));
    wxImage icon;
    // Without a readable icon file the window keeps its default icon.
    if (!iconFile.empty() && wxFileExists(iconFile) && icon.LoadFile(iconFile, wxBITMAP_TYPE_ICO) && icon.IsOk()) {
        icon.Rescale(32, 32);
        wxIcon big;
        big.CopyFromBitmap(wxBitmap(icon));
        SetIcon(big);
    }
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        LayoutBoard();
    });
    Bind(wxEventTypeTag<wxCommandEvent>(wxEVT_WB_FULLSCREEN), [this](wxCommandEvent&) { ToggleFullScreen(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& ev) {
        // The session window ends the call and destroys this window.
        if (ev.CanVeto())
            ev.Veto();
        Hide();
        if (m_closed)
            m_closed();
    });
    // Enter and Escape do nothing.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& ev) {
        const int key = ev.GetKeyCode();
        if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_ESCAPE)
            ev.Skip();
    });
}

CDlgWb::~CDlgWb()
{
    if (m_board)
        m_board->Release();
    m_board = nullptr;
}

bool CDlgWb::Init()
{
    m_board = CreateDlgWB(*this, this);
    if (!m_board)
        return false;
    LayoutBoard();
    return true;
}

void CDlgWb::DestroyWindow()
{
    if (m_board)
        m_board->Release();
    // Clearing the pointer keeps the destructor, which runs after Destroy, from releasing the
    // board a second time.
    m_board = nullptr;
    Destroy();
}

void CDlgWb::LayoutBoard()
{
    // Size events may come before Init has made the board.
    if (!m_board || !m_board->GetWnd())
        return;
    wxWindow* board = m_board->GetWnd();
    board->SetSize(0, 0, GetClientSize().x, GetClientSize().y);
    board->Show();
}

void CDlgWb::ToggleFullScreen()
{
    m_maximised = !m_maximised;
    // The whole screen without the caption, and back with it.
    ShowFullScreen(m_maximised, wxFULLSCREEN_ALL);
    LayoutBoard();
}

void CDlgWb::SendWBData(const char* data, int length)
{
    // Empty blocks are dropped, and so is every block when no callback was given.
    if (m_send && data && length > 0)
        m_send(data, length);
}
