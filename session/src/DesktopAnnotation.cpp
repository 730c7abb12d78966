/*
 * Captures the screen, lays an annotation board of the same size over it and moves the board's two
 * bars into a frame of their own. The board and the frame exist together while annotating, and a
 * set board pointer is what marks that state. Stopping undoes the steps in reverse and does
 * nothing when neither exists.
 */
#include "DesktopAnnotation.h"

#include "BitmapFunctions.h"

CDesktopAnnotation::CDesktopAnnotation(wxWindow* parent) : m_parent(parent), m_token(*GetCurrentThreadLoop()) {}

CDesktopAnnotation::~CDesktopAnnotation()
{
    // Cancelled first, so a stop still queued by the board's closing cannot run on a destroyed
    // object.
    m_token.Cancel();
    StopAnnotate();
}

bool CDesktopAnnotation::Annotate()
{
    if (m_board)
        return true;
    const std::unique_ptr<CBitmap> shot = CaptureScreenArea(0, 0, 0, 0);
    if (!shot || !shot->IsOk())
        return false;
    // A copy of its own, since the captured bitmap is freed when this function returns.
    wxImage screen = shot->Image().Copy();
    m_board = CreateDlgLocalWB(*this, m_parent, 0, 0, screen.GetWidth(), screen.GetHeight(), screen);
    if (!m_board)
        return false;
    m_board->ShowScrollBar(false);
    if (wxWindow* w = m_board->GetWnd())
        w->SetFocus();
    m_toolFrame = new CDlgToolBar(m_parent);
    m_toolFrame->SetClientSize(360, 90 + CDlgToolBar::kBarHeight);
    m_toolFrame->SetChildren(m_board->GetToolBarHwnd(), m_board->GetWBHwnd());
    m_toolFrame->Show();
    return true;
}

void CDesktopAnnotation::StopAnnotate()
{
    if (m_toolFrame) {
        // The bars are the board's: back to it before the frame goes.
        wxWindow* home = m_board ? m_board->GetWnd() : nullptr;
        // A wxWidgets window deletes its children with itself, so bars left in the frame would be
        // gone while the board still refers to them.
        for (wxWindow* bar : {m_toolFrame->GetBoard(), m_toolFrame->GetBar()}) {
            if (bar && home) {
                bar->Hide();
                bar->Reparent(home);
            }
        }
        m_toolFrame->Destroy();
        m_toolFrame = nullptr;
    }
    if (m_board) {
        m_board->Release();
        m_board = nullptr;
    }
}

void CDesktopAnnotation::OnLocalWBClose()
{
    // Not from inside the board's own handler.
    m_token.Post([this] { StopAnnotate(); });
}
